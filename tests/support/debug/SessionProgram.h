#pragma once

#include <QString>

namespace DebugTest {

// tests/fixtures/debug/<program>.c compiled by the host's SDCC into <directory><program>.hex
// and <program>.cdb, beside a copy of the source. Empty on success, else what went wrong.
QString BuildSessionProgram(const QString& directory,
                            const QString& program = QStringLiteral("session"));
// The 1-based line of <program>.c that carries the marker comment, -1 without one.
int SessionLine(const QString& marker, const QString& program = QStringLiteral("session"));

}  // namespace DebugTest
