#pragma once

#include <QString>

// Runs this test program once more, as the user "nobody", on the tests the filter names: the
// suite runs as root, which the exclusive mode of a serial line and file permissions do not
// keep out, so faults that only an ordinary user meets show only there. Through setpriv.
namespace LinkTest {

struct COrdinaryUserRun {
    QString skipReason;  // not empty: the run could not be made here, and why
    bool normalExit = false;
    int exitCode = -1;
    QString output;  // standard output and error, merged
};

COrdinaryUserRun RunThisProgramAsNobody(const QString& gtestFilter, int timeoutMs = 240000);

}  // namespace LinkTest
