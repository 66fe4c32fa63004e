#pragma once

#include <QString>

// The command sequencer's queue as the debug windows and the watch evaluator use it: they queue
// named commands and start the conversation, and never see the rest of the link.
class ICommandQueue {
public:
    virtual ~ICommandQueue() = default;
    virtual void QueueCommand(const QString& text) = 0;
    // Takes the next queued command and performs it (the sequencer's DispatchNext).
    virtual void DispatchNext() = 0;
};
