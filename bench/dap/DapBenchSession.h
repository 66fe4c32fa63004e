#pragma once

// What the adapter's benchmarks share: the session program launched through `brisolt --dap` on
// rariro-sim and stopped on its call line, and the stops seen in `stopped` events.
#include "DapClient.h"
#include "support/StepBench.h"

namespace DapBench {

// Starts the simulator on `line` (through its counting relay when `counted`), builds and
// launches the session program with a breakpoint on its call line and waits for that stop. The
// path of the program's session.c; empty on failure (and why is printed).
QString LaunchToCallLine(const char* program, StepBench::CSimulatorLine& line,
                         DapTest::CDapClient& client, bool counted);
bool WaitStopped(DapTest::CDapClient& client);
// The line of the innermost frame.
int StopLine(DapTest::CDapClient& client);

}  // namespace DapBench
