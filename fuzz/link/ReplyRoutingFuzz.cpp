// Random byte streams, cut into random bursts, through reply assembly (both variants) and into
// reply routing under a chosen current command and build state.
//
// Input: one byte of set-up (variant, build state), then repeatedly: a byte choosing the
// current command, a burst length byte, and the burst.
#include "link/CByteQueue.h"
#include "link/CReplyAssembler.h"
#include "link/ISessionHooks.h"
#include "support/link/CMemorySerialDevice.h"
#include "support/link/LinkStack.h"

#include <QCoreApplication>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

namespace {

// Pushes random bursts through a byte queue into a reply assembler, and hands a reply that comes
// out to a sequencer whose current command was picked from this table. The assembler and queue are
// new for each input, while the sequencer, its views and the build state live in one rig kept for
// the whole process. For that reason the build state is set at the start of an input, and
// collected output is cleared at its end. The views check the replies they are given, and a failed
// check aborts.
const char* const kCommands[] = {
    "pc",
    "Sfr",
    "Regi",
    "Display counter",
    "Continue",
    "ResetAndRun",
    "Stepi",
    "",
    "WatchPointerContinue",
    "WatchArrayContinue",
    "protocol start mI,0000,0020",
    "protocol continue mI,0020,0020",
    "protocol finish mI,0040,0020",
    "protocol Z0,0100 \r\n",
    "Quit",
    "Stop",
};
// Eight entries for the three bits that choose one; the last two combine bits, 3 being 1 and 2,
// and 24 being 8 and 16. A change in length needs a change of the mask at the lookup.
const int kBuildStates[] = {0, 1, 2, 4, 8, 16, 3, 24};

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Views that check what routing hands them.
class CCheckingViews : public IRegisterViews,
                       public IWatchEvaluator,
                       public IMemoryWindow,
                       public IProgramCounterHandler,
                       public ISessionHooks {
public:
    void ReceiveSfrReply(const QString& r) override { CheckReply(r); }
    void ReceiveRegisterReply(const QString& r) override { CheckReply(r); }
    int SfrAddress(const QString&) const override { return -1; }
    int LastPsw() const override { return 0; }
    void StoreValue(const QString&, const QString& payload) override
    {
        // A payload is held only to the length limit; unlike a routed reply it need not end in '#'
        // and two characters.
        Check(payload.size() <= 1999);
    }
    // Reporting Done at once means that no evaluation pass is left waiting for a reply.
    Pass StartEvaluation(Kind, const QString&) override { return Pass::Done; }
    Pass ContinueEvaluation(Kind) override { return Pass::Done; }
    void ResumeWithReply(Kind, const QString& r) override { CheckReply(r); }
    void FinishRefresh() override {}
    int SelectedSpace() const override { return 1; }
    void ReceiveBlock(const std::array<std::uint8_t, 512>&) override {}
    void HandleProgramCounter(const QString& r) override { CheckReply(r); }
    bool IsWorkspaceOpen() const override { return true; }
    void OnTargetRunning() override {}
    void ShowExecuteLine() override {}
    void OnProcessingEnding() override {}
    void OnPortClosed() override {}

private:
    // Routed replies are complete: '#' three characters before the end.
    static void CheckReply(const QString& r)
    {
        // The length is tested first so that the index is valid. In "ab#12" the size is 5 and the
        // '#' stands at index 2.
        Check(r.size() >= 3 && r.size() <= 1999 && r[r.size() - 3] == u'#');
    }
};

// The stack is given the pipe, and the sequencer gets pointers to the views member. Members are
// built in declaration order, so the pipe must stay above the stack, and a rig must not be copied
// or moved.
struct Rig {
    Rig()
    {
        LinkViews v;
        v.registers = &views;
        v.watches = &views;
        v.memory = &views;
        v.programCounter = &views;
        v.session = &views;
        stack.sequencer.SetViews(v);
    }
    CCheckingViews views;
    CMemorySerialDevice pipe;
    LinkTest::CLinkStack stack{pipe};
};

Rig* g_rig = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Created before the rig and not deleted, so the application object exists for as long as the
    // rig does.
    new QCoreApplication(*argc, *argv);
    g_rig = new Rig;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::uint8_t setup = in.ConsumeIntegral<std::uint8_t>();
    const auto variant = (setup & 1) != 0 ? CReplyAssembler::Variant::FlashWriter
                                          : CReplyAssembler::Variant::Debugger;
    // Bit 0 of the set-up byte picks the variant and bits 1 to 3 the state: 0x0D gives the flash
    // writer and index 6, which is state 3.
    g_rig->stack.buildState.Set(kBuildStates[(setup >> 1) & 7]);
    CReplyAssembler assembler(variant);
    CByteQueue queue;

    while (in.remaining_bytes() > 0) {
        const std::uint8_t command = in.ConsumeIntegral<std::uint8_t>();
        // A burst asks for 1 to 10201 bytes and is cut to what remains, so at least one byte is
        // requested and long replies can pass the assembler's limit.
        const std::string burst =
            in.ConsumeBytesAsString(in.ConsumeIntegral<std::uint8_t>() * 40u + 1);
        for (const char c : burst) {
            // A full queue is emptied into the assembler first, since the push below must succeed.
            // The result of this run is not used; only the run after the burst leads to routing.
            if (queue.FreeRoom() == 0) {
                assembler.Run(queue);
            }
            Check(queue.Push(static_cast<std::uint8_t>(c)));
        }
        const CReplyAssembler::Result r = assembler.Run(queue);
        Check(assembler.Length() <= assembler.Limit());
        // The debugger variant must drain the queue in one run. The flash writer may leave bytes
        // behind, which stay for the next burst.
        if (variant == CReplyAssembler::Variant::Debugger) {
            Check(queue.Empty());
        }
        if (!r.reply) {
            continue;
        }
        Check(static_cast<std::size_t>(r.reply->size()) <= assembler.Limit());
        // Routing depends on the current command, so it is set before the reply is handed over.
        // Command byte 35 gives 35 % 16 = 3, "Display counter".
        g_rig->stack.sequencer.SetCurrentCommand(
            QString::fromLatin1(kCommands[command % std::size(kCommands)]));
        g_rig->stack.sequencer.RouteReply(QString::fromLatin1(*r.reply));
        Check(g_rig->stack.sequencer.MemoryReadBuffer().size() <= 1024);
    }
    // Replies routed to the build output would pile up across inputs otherwise.
    g_rig->stack.ui.ClearBuild();
    // The rig outlives this input, so text gathered here would otherwise carry over and make a
    // failure depend on earlier inputs.
    g_rig->stack.sequencer.ResetAccumulatedReply();
    return 0;
}
