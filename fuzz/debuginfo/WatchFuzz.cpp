// Watches over a random .cdb text, fed random expressions and random replies in the order the
// sequencer could bring them.
//
// Input: the .cdb text, a line "%%", then the operations: a byte choosing each, and its
// arguments (texts of random length, numbers).
#include "debuginfo/CCdbReader.h"
#include "debuginfo/CSymbolLookup.h"
#include "debuginfo/CWatchModel.h"
#include "link/ICommandQueue.h"
#include "link/IFrameSink.h"
#include "seam/CHeadlessUi.h"
#include "workspace/CProjectFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <set>
#include <string_view>

namespace {

// Parses the symbol text once, then lets the remaining bytes drive a watch model through adds,
// removals, evaluation passes, replies and clears. The queue and sink only record what the model
// sends; replies are drawn from the input, so they need not match any request. After each
// operation the model's rows and expressions are checked, and a broken rule aborts the run.
void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Dispatching does nothing, so a queued command stays in the list, where the reply case can count
// it.
class CCountingQueue : public ICommandQueue {
public:
    void QueueCommand(const QString& text) override { queued << text; }
    void DispatchNext() override {}
    QStringList queued;
};

class CCountingSink : public IFrameSink {
public:
    void SendText(const QByteArray& text) override { frames << text; }
    void WriteRawByte(std::uint8_t) override {}
    QList<QByteArray> frames;
};

QString Text(FuzzedDataProvider& data, size_t maxLength)
{
    return QString::fromStdString(data.ConsumeRandomLengthString(maxLength));
}

// A pass sends at most one read, and only when it waits for it.
void CheckPass(IWatchEvaluator::Pass pass, CCountingSink& sink)
{
    Require(sink.frames.size() <= 1);
    Require(sink.frames.isEmpty() || pass == IWatchEvaluator::Pass::Waiting);
    for (const QByteArray& frame : sink.frames) {
        // The prefix takes 5 of the 17 characters, which leaves 12 for the rest of the read.
        Require(frame.startsWith("+$mI,") && frame.size() == 17);
    }
    // Emptied for the next check. A frame sent by an operation that has no check of its own stays
    // here and fails the next add or reply, or counts towards the next pass.
    sink.frames.clear();
}

void CheckModel(const CWatchModel& model)
{
    const auto& items = model.Items();
    Require(model.RowCount() >= CWatchModel::kInitialRowCount);
    // Row 0 is not a watch and the items fill rows 1 to size, so three items need at least four
    // rows.
    Require(model.RowCount() > static_cast<int>(items.size()));
    std::set<QString> expressions;
    for (const WatchItem& item : items) {
        // The insertion reports false for an expression already in the set, so two watches with
        // the same text abort.
        Require(expressions.insert(item.expression).second);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    // Without a separator the whole input is symbol text and there are no operations; the draws
    // below then give their minimum and the loop does not run.
    const size_t split = input.find("\n%%\n");
    const std::string_view cdbText = input.substr(0, split);
    const std::string_view operations =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 4);

    CHeadlessUi ui;
    ui.SetErrorSink([](const QString&) {});
    CCdbReader cdb(ui);
    cdb.CdbParse(cdbText, {});
    FuzzedDataProvider data(reinterpret_cast<const uint8_t*>(operations.data()), operations.size());
    int pc = data.ConsumeIntegral<uint16_t>();
    // The lookup reads the counter through a reference, so the later change of pc reaches it
    // without another call.
    CSymbolLookup lookup(cdb, [&pc] { return pc; });
    lookup.SetCompilerStyle(data.ConsumeIntegralInRange(1, 3));
    CProjectRecord record;  // no workspace: the watch list is not written
    CProjectFile project(record);
    CCountingQueue queue;
    CCountingSink sink;
    CWatchModel model(lookup, project, queue, sink);

    using Kind = IWatchEvaluator::Kind;
    // Each round takes at least one byte for the kind, even where the operation ignores it, so the
    // loop ends. Draws after the data runs out give the lowest value or an empty text.
    while (data.remaining_bytes() > 0) {
        const Kind kind = data.ConsumeBool() ? Kind::Pointer : Kind::Array;
        switch (data.ConsumeIntegralInRange(0, 9)) {
        case 0:
            model.AddWatch(Text(data, 40), data.ConsumeIntegralInRange(0, 1));
            Require(sink.frames.isEmpty());
            break;
        case 1:
            model.StoreValue(Text(data, 40), Text(data, 300));
            break;
        case 2:
            CheckPass(model.StartEvaluation(kind, Text(data, 40)), sink);
            break;
        case 3:
            CheckPass(model.ContinueEvaluation(kind), sink);
            break;
        case 4: {
            const qsizetype before = queue.queued.size();
            model.ResumeWithReply(kind, Text(data, 300));
            Require(sink.frames.isEmpty());
            // The queue keeps commands from earlier rounds, so only the growth is checked: one
            // reply may queue at most one command.
            Require(queue.queued.size() - before <= 1);
            break;
        }
        case 5:
            model.FinishRefresh();
            for (int row = 1; row <= static_cast<int>(model.Items().size()); ++row) {
                Require(model.Cell(row, CWatchModel::ColumnName) ==
                        model.Items()[static_cast<size_t>(row - 1)].expression);
            }
            break;
        case 6:
            // The range reaches below the first row and usually far beyond the last, so rows that
            // hold no watch are tried as well.
            model.RemoveWatch(data.ConsumeIntegralInRange(-1, 300));
            break;
        case 7:
            model.ValueOfWatch(Text(data, 40));
            break;
        case 8:
            pc = data.ConsumeIntegral<uint16_t>();
            lookup.LocateVariable(Text(data, 40));
            break;
        default:
            model.Clear();
            Require(model.Items().empty());
            break;
        }
        CheckModel(model);
        // Trimmed between operations, so the count taken before a reply stays valid; this only
        // limits memory.
        if (queue.queued.size() > 1000) {
            queue.queued.clear();
        }
    }
    return 0;
}
