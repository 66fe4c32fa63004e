// The run of rariro-sim --exec: the core in slices, with the serial port, the ends a test
// runner asks for, and the profile and coverage written afterwards.

#include "exec/SimCdbIndex.h"
#include "exec/SimCoverage.h"
#include "exec/SimExecMode.h"
#include "exec/SimFileWrite.h"
#include "exec/SimHexLoader.h"
#include "exec/SimProfiler.h"
#include "exec/SimUart.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace Sim {

namespace {

// Instructions per slice of the run when the input is fed or a time-out is watched; the
// longest instruction takes 4 cycles.
constexpr uint64_t kSliceInstructions = 1u << 16;
constexpr uint64_t kMaxInstructionCycles = 4;

// How the core stopped, plus the one end the core does not know of: the time-out is found between
// slices, and its flag takes precedence over the stop reason.
struct CEnd {
    CStopInfo stop;
    bool timedOut = false;
};

// One run from files to exit status. Load fills the image and symbols, SetUp connects the core to
// them and to the serial files, RunCore executes, and StatusOf and WriteReports read what is left.
// Each step relies on the one before, and an object serves a single run.
class CExecRun {
public:
    explicit CExecRun(const CExecOptions& options) : m_options(options) {}
    int Run(std::string& out, std::string& err);

private:
    // Both give 0 or the exit status of the failure.
    int Load(std::string& err);
    int SetUp(std::string& err);
    CEnd RunCore();
    int StatusOf(const CEnd& end, std::string& err);
    bool WriteReports(std::string& err);

    // Held by reference, so the options must outlive this object.
    const CExecOptions& m_options;
    std::vector<uint8_t> m_image;
    CCdbIndex m_cdb;
    std::unique_ptr<CMcs51Core> m_core = std::make_unique<CMcs51Core>();
    CUartOutput m_uartOut;
    CUartInput m_uartIn;
    bool m_hasUartIn = false;
    // Refers to m_cdb and is handed to the core as a raw pointer, so it must stay in place for as
    // long as the core runs.
    std::unique_ptr<CProfiler> m_profiler;
    std::unique_ptr<CCoverage> m_coverage;
};

int CExecRun::Load(std::string& err)
{
    // The loader writes just the bytes its records name, so addresses the file leaves out read as
    // 0.
    m_image.assign(0x10000, 0);
    // The symbols are read only after the HEX file loaded and only when a path was given; the
    // reader that failed has already set err.
    if (!LoadHexFile(m_options.hexPath, m_image, err) ||
        (!m_options.cdbPath.empty() && !m_cdb.ReadFile(m_options.cdbPath, err))) {
        return kExitLoadError;
    }
    return 0;
}

int CExecRun::SetUp(std::string& err)
{
    CMcs51Core& core = *m_core;
    core.LoadCode(ECodeMemory::TargetRom, 0, m_image);
    core.SelectCodeMemory(ECodeMemory::TargetRom);
    core.SetStopOnIdle(m_options.stopOnIdle);
    if (!m_options.uartOut.empty()) {
        if (!m_uartOut.Open(m_options.uartOut, err)) {
            return kExitLoadError;
        }
        // The sink captures this object, which therefore must not move while the core can
        // transmit.
        core.SetSerialSink([this](uint8_t byte) { m_uartOut.Put(byte); });
    } else {
        core.SetSerialSink([](uint8_t) {});  // dropped, never kept
    }
    if (!m_options.uartIn.empty()) {
        if (!m_uartIn.Open(m_options.uartIn, err)) {
            return kExitLoadError;
        }
        m_hasUartIn = true;
    }
    if (m_options.exitOnXdata) {
        core.SetDataBreakpoint(EDataSpace::Xdata, *m_options.exitOnXdata, kAccessWrite);
    }
    if (m_options.exitOnPc) {
        core.SetCodeBreakpoint(*m_options.exitOnPc, true);
    }
    // Needs the symbols from Load. An unknown name is a usage error, status 2, rather than a load
    // error.
    if (!m_options.exitOnSymbol.empty()) {
        const std::optional<uint16_t> entry = m_cdb.EntryOf(m_options.exitOnSymbol);
        if (!entry) {
            err = "no function " + m_options.exitOnSymbol + " in " + m_options.cdbPath;
            return kExitUsage;
        }
        core.SetCodeBreakpoint(*entry, true);
    }
    CExecTrace trace;
    if (!m_options.profilePath.empty()) {
        // Created once the code is in place, so that the outermost frame starts at the core's own
        // program counter and cycle count.
        m_profiler = std::make_unique<CProfiler>(m_cdb, core.Pc(), core.Cycles());
        trace.flow = m_profiler.get();
        trace.marks = m_profiler->Marks();
    }
    if (!m_options.coveragePath.empty()) {
        m_coverage = std::make_unique<CCoverage>();
        trace.hits = m_coverage->Hits();
        trace.ways = m_coverage->Ways();
    }
    // Handed over after both observers exist, since the trace carries pointers into them. Without
    // a profile or coverage path its fields keep their defaults.
    core.SetTrace(trace);
    return 0;
}

// Runs until the core stops for a reason of its own, the instruction limit is used up or the
// time-out is reached. Without serial input or a time-out the first slice is the whole limit.
CEnd CExecRun::RunCore()
{
    CMcs51Core& core = *m_core;
    const bool sliced = m_hasUartIn || m_options.timeoutCycles != 0;
    uint64_t left = m_options.maxInstructions;
    // Only the program's end breakpoints are set: one at the reset address ends the run at once.
    EStartBreakpoint atStart = EStartBreakpoint::Stop;
    for (;;) {
        uint64_t slice = left;
        // Input is topped up between slices only, so the slice length bounds how long the program
        // runs before more bytes are offered.
        if (sliced) {
            m_uartIn.TopUp(core);
            slice = std::min(slice, kSliceInstructions);
        }
        if (m_options.timeoutCycles != 0) {
            // Tested before a slice starts, so a breakpoint or idle stop inside the previous slice
            // has already ended the run with its own status.
            if (core.Cycles() >= m_options.timeoutCycles) {
                return CEnd{CStopInfo{EStopReason::CountReached, core.Pc()}, true};
            }
            const uint64_t cyclesLeft = m_options.timeoutCycles - core.Cycles();
            // Sized for the slowest instructions: with 100 cycles left the slice is 25
            // instructions. Below 4 cycles the quotient is 0, and the minimum of 1 keeps the loop
            // advancing until the test above sees the time-out.
            slice = std::min(slice, std::max<uint64_t>(1, cyclesLeft / kMaxInstructionCycles));
        }
        CStopInfo stop = core.Run(slice, atStart);
        left -= stop.instructions;
        if (stop.reason != EStopReason::CountReached || left == 0) {
            // The core counted this last slice alone; the caller gets the total over all slices.
            stop.instructions = m_options.maxInstructions - left;
            return CEnd{stop, false};
        }
    }
}

int CExecRun::StatusOf(const CEnd& end, std::string& err)
{
    const CStopInfo& stop = end.stop;
    if (end.timedOut) {
        err = "time-out after " + std::to_string(m_core->Cycles()) + " cycles";
        return kExitTimeout;
    }
    switch (stop.reason) {
    case EStopReason::Idle:
    case EStopReason::CountReached:
    case EStopReason::CodeBreakpoint:
        return 0;
    // The status is the byte now held at the address, so this must read the core before anything
    // else changes it.
    case EStopReason::DataBreakpoint:
        return m_core->ReadXdata(stop.address);
    default:
        err = DescribeStop(stop);
        return kExitLoadError;
    }
}

bool CExecRun::WriteReports(std::string& err)
{
    if (m_profiler) {
        // Frames still open, such as a main that never returns, get their inclusive cycles only
        // here, so this comes before either format call.
        m_profiler->Finish(m_core->Cycles());
        if (!WriteWholeFile(m_options.profilePath, m_profiler->FormatTable(), err) ||
            !WriteWholeFile(m_options.profilePath + ".folded", m_profiler->FormatFolded(), err)) {
            return false;
        }
    }
    if (m_coverage) {
        const size_t slash = m_options.cdbPath.rfind('/');
        const std::string sourceDir =
            slash == std::string::npos ? std::string() : m_options.cdbPath.substr(0, slash);
        // Without a slash rfind gives npos, and adding 1 wraps to 0, which keeps the whole path.
        // "out/blink-1.hex" becomes "blink_1_hex".
        std::string name = m_options.hexPath.substr(m_options.hexPath.rfind('/') + 1);
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // may hold.
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(uint8_t(c)); }, '_');
        const std::string text = m_coverage->FormatLcov(m_cdb, m_image, sourceDir, name);
        if (!WriteWholeFile(m_options.coveragePath, text, err)) {
            return false;
        }
    }
    return true;
}

int CExecRun::Run(std::string& out, std::string& err)
{
    if (const int failed = Load(err); failed != 0) {
        return failed;
    }
    if (const int failed = SetUp(err); failed != 0) {
        return failed;
    }
    const CEnd end = RunCore();
    int status = StatusOf(end, err);
    std::string failure;
    const std::string state = FormatState(*m_core, m_options.dumps);
    // The first failure skips the writes after it, so failure holds one cause. A state meant for
    // out is still delivered.
    bool written = m_uartOut.Finish(failure) && WriteReports(failure);
    if (m_options.statePath.empty()) {
        out = state;
    } else {
        written = written && WriteWholeFile(m_options.statePath, state, failure);
    }
    // A failed write overrides the program's own status, even 0, and its message follows any
    // message about how the run ended.
    if (!written) {
        err = err.empty() ? failure : err + "\n" + failure;
        status = kExitLoadError;
    }
    return status;
}

}  // namespace

int RunExec(const CExecOptions& options, std::string& out, std::string& err)
{
    return CExecRun(options).Run(out, err);
}

}  // namespace Sim
