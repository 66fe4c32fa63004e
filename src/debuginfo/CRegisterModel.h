#pragma once

#include "debuginfo/CChangeNotifier.h"
#include "debuginfo/CSfrModel.h"
#include "link/ITargetViews.h"

#include <QString>

#include <array>
#include <functional>

class ICommandQueue;

// The contents of the register window without its widget: a root item "Regs" with the eight
// registers of the current bank as children, "r0 = 0x.." to "r7 = 0x..", filled from the reply
// to the bank read. Before any reply the children read "r0 " to "r7 ". The tree is always shown
// expanded. User-interface thread only.
class CRegisterModel {
public:
    static constexpr int kRegisterCount = 8;

    CRegisterModel();

    QString RootText() const { return QStringLiteral("Regs"); }
    int ChildCount() const { return kRegisterCount; }
    QString ChildText(int index) const;

    // The whole reply frame to the bank read: its first sixteen payload characters (reply
    // characters 2..17) are R0..R7, two each, shown as they came.
    void Refresh(const QString& reply);
    // Back to the texts before any reply.
    void Clear();

    // Notified after a refresh or a clear.
    CChangeNotifier& Changes() { return m_changes; }

private:
    void SetUnread();

    std::array<QString, kRegisterCount> m_children;
    CChangeNotifier m_changes;
};

// The SFR and register windows as the command sequencer sees them: it hands them the replies to
// "Sfr" and "Regi", asks for the address of an SFR the user wrote and for the PSW that chooses
// the register bank. Owns both models. User-interface thread only.
class CRegisterViews : public IRegisterViews {
public:
    CRegisterViews(ICommandQueue& queue, std::function<bool()> sessionActive);

    CSfrModel& Sfr() { return m_sfr; }
    const CSfrModel& Sfr() const { return m_sfr; }
    CRegisterModel& Registers() { return m_registers; }
    const CRegisterModel& Registers() const { return m_registers; }

    void ReceiveSfrReply(const QString& reply) override;
    void ReceiveRegisterReply(const QString& reply) override;
    int SfrAddress(const QString& name) const override;
    // The PSW row's value, -1 when the SFR window has none (the bank read then takes bank 3).
    int LastPsw() const override;

private:
    CSfrModel m_sfr;
    CRegisterModel m_registers;
};
