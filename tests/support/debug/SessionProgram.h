#pragma once

#include <QString>

namespace DebugTest {

// A program of tests/fixtures/debug/ (session.c unless named) compiled by the host's SDCC into
// <directory>session.hex and session.cdb, beside a copy of the source named session.c. Empty
// on success, else what went wrong.
QString BuildSessionProgram(const QString& directory,
                            const QString& fixture = QStringLiteral("session.c"));
// The 1-based line of the fixture that carries the marker comment, -1 without one.
int SessionLine(const QString& marker, const QString& fixture = QStringLiteral("session.c"));

}  // namespace DebugTest
