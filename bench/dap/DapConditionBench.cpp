// The cost of a breakpoint whose condition is false: the adapter stops, reads the condition's
// values, finds it false and continues. Timed as continues from the line after the call round the
// session program's loop back to it, with and without a breakpoint on the call line whose
// condition (`spot.tag == 8`, the tag stays 7) never holds; the difference of the two means is
// the cost of one pass over the conditional breakpoint. Against rariro-sim at 57600 baud.
// Options: --rounds N (default 20).
#include "DapBenchSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr const char* kProgram = "dap_condition_bench";

void SetBreakpoints(DapTest::CDapClient& client, const QString& source, const QJsonArray& lines)
{
    client.Request("setBreakpoints",
                   {{"source", QJsonObject{{"path", source}}}, {"breakpoints", lines}});
}

// The mean milliseconds of a continue from the line after the call to the next stop there.
std::optional<double> MeanContinueMs(DapTest::CDapClient& client, int rounds)
{
    const int afterCall = StepBench::LineAfterCall();
    double total = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        client.Send("continue", {{"threadId", 1}});
        const bool stopped = DapBench::WaitStopped(client);
        total += timer.nsecsElapsed() / 1e6;
        if (!stopped || DapBench::StopLine(client) != afterCall) {
            std::fprintf(stderr, "%s: round %d did not stop on the line after the call\n%s",
                         kProgram, i, qPrintable(client.Output()));
            return std::nullopt;
        }
    }
    return total / rounds;
}

int Rounds(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0) {
            return std::max(1, std::atoi(argv[i + 1]));
        }
    }
    return 20;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = Rounds(argc, argv);
    StepBench::CSimulatorLine line;
    DapTest::CDapClient client;
    const QString source = DapBench::LaunchToCallLine(kProgram, line, client, false);
    if (source.isEmpty()) {
        return 1;
    }
    const QJsonObject afterCall{{"line", StepBench::LineAfterCall()}};
    SetBreakpoints(client, source, QJsonArray{afterCall});
    client.Send("continue", {{"threadId", 1}});
    if (!DapBench::WaitStopped(client)) {
        std::fprintf(stderr, "%s: the line after the call was not reached\n", kProgram);
        return 1;
    }
    const std::optional<double> plain = MeanContinueMs(client, rounds);
    if (!plain) {
        return 1;
    }
    const QJsonObject conditional{{"line", StepBench::CallLine()}, {"condition", "spot.tag == 8"}};
    SetBreakpoints(client, source, QJsonArray{conditional, afterCall});
    const std::optional<double> past = MeanContinueMs(client, rounds);
    if (!past) {
        return 1;
    }
    client.Request("disconnect");
    client.Finish();
    std::printf("%d rounds: %.1f ms a continue round the loop, %.1f ms past a false condition\n",
                rounds, *plain, *past);
    std::printf("RESULT dap_condition_continue_ms %.1f ms\n", *past - *plain);
    return 0;
}
