/*
 * Turns register reply frames into display text and routes the sequencer's calls to the SFR or
 * register model. A reply is cut at fixed positions and its characters are shown without
 * conversion to numbers, whereas the PSW value is looked up in the SFR rows left by the last
 * refresh.
 */
#include "debuginfo/CRegisterModel.h"

#include <utility>

namespace {

constexpr qsizetype kFirstPayloadCharacter = 2;  // after "+$"

}  // namespace

CRegisterModel::CRegisterModel()
{
    // Fills the texts without notifying, unlike Clear.
    SetUnread();
}

void CRegisterModel::SetUnread()
{
    for (int i = 0; i < kRegisterCount; ++i) {
        m_children[static_cast<std::size_t>(i)] = QString::asprintf("r%d ", i);
    }
}

void CRegisterModel::Clear()
{
    SetUnread();
    m_changes.Notify();
}

QString CRegisterModel::ChildText(int index) const
{
    if (index < 0 || index >= kRegisterCount) {
        return {};
    }
    return m_children[static_cast<std::size_t>(index)];
}

void CRegisterModel::Refresh(const QString& reply)
{
    for (int i = 0; i < kRegisterCount; ++i) {
        // Register 3 takes characters 8 and 9, so "7F" there shows as "r3 = 0x7F". A short reply
        // leaves the digits empty, because mid returns what is available.
        m_children[static_cast<std::size_t>(i)] =
            QString::asprintf("r%d = 0x", i) + reply.mid(kFirstPayloadCharacter + 2 * i, 2);
    }
    m_changes.Notify();
}

CRegisterViews::CRegisterViews(ICommandQueue& queue, std::function<bool()> sessionActive)
    : m_sfr(queue, std::move(sessionActive))
{}

void CRegisterViews::ReceiveSfrReply(const QString& reply)
{
    m_sfr.Refresh(reply);
}

void CRegisterViews::ReceiveRegisterReply(const QString& reply)
{
    m_registers.Refresh(reply);
}

int CRegisterViews::SfrAddress(const QString& name) const
{
    return m_sfr.SfrAddress(name);
}

int CRegisterViews::LastPsw() const
{
    return m_sfr.ValueOfSfr(QStringLiteral("PSW"));
}
