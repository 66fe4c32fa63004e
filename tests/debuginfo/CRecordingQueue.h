#pragma once

#include "link/ICommandQueue.h"

#include <QStringList>

// The sequencer's queue as the debug windows see it, recording what they queue and how often
// they start the sequencer.
class CRecordingQueue : public ICommandQueue {
public:
    void QueueCommand(const QString& text) override { m_commands.append(text); }
    void DispatchNext() override { ++m_dispatches; }

    QStringList m_commands;
    int m_dispatches = 0;
};
