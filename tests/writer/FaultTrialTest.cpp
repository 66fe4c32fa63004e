// Programming runs against a writer whose replies are lost, corrupted, preceded by garbage,
// late, or that falls silent or drops the line, each trial seeded: a run may fail, but when it
// reports success the chip (read directly from the simulator afterwards) holds the image.
//
// KORVAN_FAULT_TRIALS sets the number of trials (200 by default).
#include "HexText.h"
#include "SimulatedWriter.h"
#include "isp/CFlashUpdate.h"
#include "isp/CIspSerialPort.h"
#include "isp/IspDeviceProfile.h"
#include "seam/CHeadlessUi.h"
#include "writer/CKelvasparConsole.h"
#include "writer/CPortRun.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <thread>

using namespace IspTest;

namespace {

// MakeTrial turns a number from 0 to 2 into a kind, so a new kind also needs a wider draw there.
enum class ETrialKind { Steps, Auto, FlashUpdate };

struct CTrial {
    ETrialKind kind = ETrialKind::Steps;
    CSimulatedWriter::COptions sim;
    int deviceIndex = 2;
    std::vector<std::uint8_t> bytes;
    int address = 0;
};

struct CTrialResult {
    bool claimedSuccess = false;
    bool chipHoldsImage = false;
};

// Builds the whole trial from one generator, so a seed gives the same settings and image again.
// The order of the draws is part of that: adding, removing or moving one changes the trials that
// later draws describe.
CTrial MakeTrial(std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    auto uniform = [&](double high) { return std::uniform_real_distribution<>(0, high)(random); };
    auto chance = [&](double p) { return uniform(1) < p; };
    // The upper bound is included: upTo(2) gives 0, 1 or 2.
    auto upTo = [&](int high) { return std::uniform_int_distribution<>(0, high)(random); };

    CTrial t;
    t.kind = static_cast<ETrialKind>(upTo(2));
    static const char* const kSmall[] = {"ZENVA1.1", "ZENVA2.1", "FELDAR1.0", "MANTIVEX1.0",
                                         "ORDA1.0"};
    // The flash update works on one fixed device; the other kinds pick among the five names.
    t.deviceIndex = t.kind == ETrialKind::FlashUpdate ? 1 : IspDeviceIndexOfName(kSmall[upTo(4)]);
    t.sim.device = IspDeviceProfile(t.deviceIndex).name;
    t.sim.writerStatus = 2 + upTo(2);
    t.sim.seed = seed;
    Sim::CFaultSettings& f = t.sim.faults;
    // The rates themselves are drawn for each trial, so some trials run almost undisturbed and
    // others near the upper limit.
    f.drop = uniform(0.004);
    f.corrupt = uniform(0.0003);
    f.garbage = uniform(0.004);
    f.delayMs = chance(0.04) ? 1100 : 0;
    // Here and for the disconnect, -1 stands for a fault that does not happen in this trial.
    f.silenceAfter = chance(0.1) ? upTo(600) : -1;
    // Only a dropped line loses commands (every other fault acts on the replies): drop it mostly
    // while the frames go out.
    f.disconnectAfter = chance(0.2) ? upTo(t.kind == ETrialKind::FlashUpdate ? 16 : 60) : -1;

    // Between 1 and 1501 bytes, so the image is never empty. With the highest start, 0x1000, the
    // last byte lies at 0x15DC.
    const int count = 1 + upTo(1500);
    t.address = t.kind == ETrialKind::FlashUpdate ? 0 : upTo(0x1000);
    for (int i = 0; i < count; ++i) {
        // About one byte in ten is 0xFF, the value of erased flash, so images also hold bytes that
        // look the same before and after writing.
        t.bytes.push_back(chance(0.1) ? 0xFF : static_cast<std::uint8_t>(random()));
    }
    return t;
}

// Checks the surroundings as well as the image. For three bytes at 0x10 and a range of 0x20,
// addresses 0x10 to 0x12 must match the image and the other 29 must be 0xFF, so a stray write
// counts as a wrong chip.
bool ChipHolds(const Sim::CFlashChip& chip, const CTrial& t, int checkedBytes)
{
    const auto contents = chip.Contents();
    for (int a = 0; a < checkedBytes; ++a) {
        const bool inImage = a >= t.address && a < t.address + static_cast<int>(t.bytes.size());
        const std::uint8_t expected =
            inImage ? t.bytes[static_cast<std::size_t>(a - t.address)] : 0xFF;
        if (contents[static_cast<std::size_t>(a)] != expected) {
            return false;
        }
    }
    return true;
}

class CSink : public IFlashUpdateResultSink {
public:
    void OnFlashUpdateResult(int result) override { last = result; }
    int last = 0;
};

// Carries out one trial and reports two independent facts: what the program claimed and what the
// chip holds. The caller compares them.
CTrialResult RunTrial(const CTrial& t, const QString& directory, std::FILE* null)
{
    CSimulatedWriter sim(t.sim);
    sim.Start();
    const QString hexPath = directory + QStringLiteral("/trial.hex");
    WriteText(hexPath, HexText(t.address, t.bytes));
    const CIspDeviceProfile& profile = IspDeviceProfile(t.deviceIndex);
    CTrialResult result;
    if (t.kind == ETrialKind::FlashUpdate) {
        CHeadlessUi ui;
        ui.SetOutputSink({});
        ui.SetErrorSink({});
        CIspSerialPort port(ui);
        port.SetPort(sim.DevicePath(), 115200, 0);
        CSink sink;
        CFlashUpdate update(port, ui, sink);
        update.Run({hexPath, "-G VA80D590O"});
        // Any other result, including the 0 a sink starts with, counts as no claim of success.
        result.claimedSuccess = sink.last == CFlashUpdate::kResultWritten;
    } else {
        CKelvasparConsole console(null, null, false);
        CPortPlan plan;
        plan.profile = &profile;
        plan.baud = 115200;
        plan.switches = {true, true, true, true, false};
        plan.steps = t.kind == ETrialKind::Auto
                         ? std::vector<EWriterStep>{EWriterStep::Auto}
                         : std::vector<EWriterStep>{EWriterStep::Erase, EWriterStep::Write,
                                                    EWriterStep::Verify};
        // Open returns an error text, empty when the image was accepted. A refused image ends the
        // trial with both flags false, which counts as a reported failure.
        if (!plan.image.Open(hexPath, profile, false).isEmpty()) {
            return result;
        }
        CPortRun run(plan, sim.DevicePath(), sim.DevicePath(), QString(), console);
        run.Start();
        // Join comes before Ok, so the outcome is read after the run has ended.
        run.Join();
        result.claimedSuccess = run.Ok();
    }
    sim.Stop();
    // After a flash update only the image's own range is compared, from address 0 to its end. The
    // other kinds are held to the whole code area, which they erase first or program in Auto.
    const int checked = t.kind == ETrialKind::FlashUpdate
                            ? t.address + static_cast<int>(t.bytes.size())
                            : profile.codeSize;
    result.chipHoldsImage = ChipHolds(sim.Chip(), t, checked);
    return result;
}

TEST(FaultTrialTest, NoRunReportsSuccessUnlessTheChipHoldsTheImage)
{
    // A value that is not a number reads as 0. No trial runs then, and the two checks on the
    // totals fail, so a mistyped setting does not pass unnoticed.
    const int trials = qEnvironmentVariableIsSet("KORVAN_FAULT_TRIALS")
                           ? qEnvironmentVariableIntValue("KORVAN_FAULT_TRIALS")
                           : 200;
    std::FILE* null = std::fopen("/dev/null", "w");
    ASSERT_NE(null, nullptr);
    std::atomic<int> next{0};
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    std::mutex mutex;
    std::vector<int> falseSuccesses;
    auto worker = [&] {
        // One directory for each worker, since each trial writes its image under the same name,
        // trial.hex.
        QTemporaryDir dir;
        // The shared counter hands each index to one worker only. It ends above the number of
        // trials, as each worker draws one index too many before it stops.
        for (int i = next++; i < trials; i = next++) {
            const CTrial trial = MakeTrial(static_cast<std::uint64_t>(i) + 1);
            const CTrialResult r = RunTrial(trial, dir.path(), null);
            (r.claimedSuccess ? successes : failures)++;
            // Only a false claim is an error; a run that reports failure may still have left a
            // correct chip. The stored number is the seed, ready to be given to MakeTrial.
            if (r.claimedSuccess && !r.chipHoldsImage) {
                std::lock_guard lock(mutex);
                falseSuccesses.push_back(i + 1);
            }
        }
    };
    // The trials mostly wait for the wire or a time-out: run several at once.
    std::vector<std::thread> threads;
    for (int w = 0; w < 8; ++w) {
        threads.emplace_back(worker);
    }
    for (std::thread& t : threads) {
        t.join();
    }
    std::fclose(null);
    std::printf("fault trials: %d, reported success %d, reported failure %d\n", trials,
                successes.load(), failures.load());
    EXPECT_TRUE(falseSuccesses.empty())
        << "seeds reporting success with a wrong chip: " << testing::PrintToString(falseSuccesses);
    // Both outcomes must be common, or the trials prove nothing.
    EXPECT_GT(successes.load(), trials / 10);
    // With 200 trials the limit is 20, so at least 21 must fail and 21 succeed.
    EXPECT_GT(failures.load(), trials / 10);
}

}  // namespace
