#include "link/NamedCommand.h"

#include "link/CCommandActions.h"

#include <iterator>

namespace {

using A = CCommandActions;
using M = NamedCommand::Match;
using T = NamedCommand::Then;
namespace N = CommandName;

constexpr bool kTimed = true;
constexpr bool kUntimed = false;

// Rows are tried in order: the continuations come before the watch commands whose names they
// begin with. Where a reply goes is the receiver's business (CCommandActions::Route...).
constexpr NamedCommand kCommands[] = {
    // Nothing outstanding: the worker waits without a time-out (a stop of the running target).
    {u"", M::Exact, nullptr, T::AwaitReply, kUntimed, nullptr},
    {N::kPc, M::Exact, &A::Pc, T::AwaitReply, kTimed, &A::RouteProgramCounter},
    // Without an image nothing is sent, and the missing reply ends the session.
    {u"TC", M::Exact, &A::DownloadTarget, T::AwaitReply, kTimed, nullptr},
    {u"TD", M::Exact, &A::DownloadMonitor, T::AwaitReply, kTimed, nullptr},
    {u"Disassemble", M::Exact, &A::Disassemble, T::DispatchNext, kUntimed, nullptr},
    {u"Sfr", M::Exact, &A::Sfr, T::AwaitReply, kTimed, &A::RouteSfr},
    {u"Regi", M::Exact, &A::Regi, T::AwaitReply, kTimed, &A::RouteRegisters},
    {u"protocol", M::Prefix, &A::Protocol, T::AwaitReply, kTimed, &A::RouteMemoryRead},
    {u"Display", M::Prefix, &A::Display, T::AwaitReply, kTimed, &A::RouteWatchValue},
    // The continuations' passes may have sent a read: its reply is awaited with a time-out.
    {N::kWatchPointerContinue, M::Exact, &A::ContinuePointerWatch, T::AwaitReplyIfSent, kTimed,
     &A::RoutePointerWatch},
    {N::kWatchArrayContinue, M::Exact, &A::ContinueArrayWatch, T::AwaitReplyIfSent, kTimed,
     &A::RouteArrayWatch},
    // A new evaluation makes its continuation the current command.
    {u"WatchPointer", M::Prefix, &A::StartPointerWatch, T::AwaitReplyIfSent, kUntimed, nullptr},
    {u"WatchArray", M::Prefix, &A::StartArrayWatch, T::AwaitReplyIfSent, kUntimed, nullptr},
    // A line range without code sends nothing.
    {u"Break", M::Prefix, &A::Break, T::AwaitReplyIfSent, kTimed, nullptr},
    {u"Clear", M::Prefix, &A::Clear, T::AwaitReplyIfSent, kTimed, nullptr},
    {u"SetValue,", M::Prefix, &A::SetValue, T::AwaitReply, kTimed, nullptr},
    // Bytes at an address of one area, built from a resolved symbol ("WriteBytes,X,0003,7B00").
    {u"WriteBytes,", M::Prefix, &A::WriteBytes, T::AwaitReplyIfSent, kTimed, nullptr},
    // An SFR without an address sends nothing.
    {u"SetRegi,", M::Prefix, &A::SetRegi, T::AwaitReplyIfSent, kTimed, nullptr},
    // An address that does not parse or fit sends nothing.
    {u"Hwbreaki", M::Prefix, &A::SetInternalDataBreak, T::AwaitReplyIfSent, kTimed, nullptr},
    {u"CrHwbreaki", M::Prefix, &A::ClearInternalDataBreak, T::AwaitReplyIfSent, kTimed, nullptr},
    {u"Hwbreakx", M::Prefix, &A::SetExternalDataBreak, T::AwaitReplyIfSent, kTimed, nullptr},
    {u"CrHwbreakx", M::Prefix, &A::ClearExternalDataBreak, T::AwaitReplyIfSent, kTimed, nullptr},
    // The stop reply is handled as every stop is ($T00).
    {N::kStop, M::Exact, &A::Stop, T::AwaitReply, kTimed, nullptr},
    {N::kSetPll, M::Exact, &A::SetPll, T::AwaitReply, kTimed, nullptr},
    {u"SetRom", M::Exact, &A::SetRom, T::AwaitReply, kTimed, nullptr},
    {u"SetRam", M::Exact, &A::SetRam, T::AwaitReply, kTimed, nullptr},
    {u"SetClock", M::Exact, &A::SetClock, T::AwaitReply, kTimed, nullptr},
    {u"SetReset", M::Exact, &A::SetReset, T::AwaitReply, kTimed, nullptr},
    {u"ResetAndRun", M::Exact, &A::ResetAndRun, T::AwaitReply, kTimed, &A::RouteRunning},
    {u"TestRST", M::Exact, &A::TestRst, T::AwaitReply, kTimed, nullptr},
    {u"Continue", M::Exact, &A::Continue, T::AwaitReply, kTimed, &A::RouteRunning},
    {N::kTestR, M::Exact, &A::TestR, T::AwaitReply, kTimed, nullptr},
    {N::kQuit, M::Exact, &A::Quit, T::EndOnReply, kTimed, nullptr},
    {u"Stepi", M::Exact, &A::Stepi, T::AwaitReply, kTimed, nullptr},
    // A source-level step's own reads: the stack pointer (from the register list) and the two
    // bytes on top of the stack ("StepStack,<hex address>").
    {u"StepFrame", M::Exact, &A::Sfr, T::AwaitReply, kTimed, &A::RouteStepFrame},
    {u"StepStack,", M::Prefix, &A::StepStack, T::AwaitReply, kTimed, &A::RouteStepStack},
    // The program counter again after a write to it: the execute line follows.
    {u"PcMoved", M::Exact, &A::Pc, T::AwaitReply, kTimed, &A::RouteProgramCounterMoved},
    {u"MemoryWrite,", M::Prefix, &A::MemoryWrite, T::AwaitReply, kTimed, nullptr},
    // The hand-over dispatches the next command on the user-interface thread; the worker then
    // waits for that one's reply.
    {N::kProcessingEnding, M::Exact, &A::ProcessingEnding, T::AwaitReply, kUntimed, nullptr},
    // Any other text does nothing. It is never current after a dispatch; set as current from
    // outside it is awaited like a sent command.
    {u"", M::Other, nullptr, T::DispatchNext, kTimed, nullptr},
};

bool Names(const NamedCommand& row, QStringView text)
{
    switch (row.match) {
    case M::Exact:
        return text == row.name;
    case M::Prefix:
        return text.startsWith(row.name);
    case M::Other:
        return true;
    }
    return false;
}

}  // namespace

const NamedCommand& NamedCommand::Find(QStringView text)
{
    for (const NamedCommand& row : kCommands) {
        if (Names(row, text)) {
            return row;
        }
    }
    return kCommands[std::size(kCommands) - 1];
}

CommandText NamedCommand::Split(const QString& text) const
{
    return {text, match == Match::Prefix ? text.mid(name.size()) : QString()};
}
