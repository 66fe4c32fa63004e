#pragma once

#include <QString>

namespace DebugTest {

// tests/fixtures/debug/session.c compiled by the host's SDCC into <directory>session.hex and
// session.cdb, beside a copy of the source. Empty on success, else what went wrong.
QString BuildSessionProgram(const QString& directory);
// The 1-based line of session.c that carries the marker comment, -1 without one.
int SessionLine(const QString& marker);

}  // namespace DebugTest
