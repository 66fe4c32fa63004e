// Feeds arbitrary tool output, line by line, to the diagnostic-line parser of every compiler
// style: a line is either no diagnostic or a file name and a line number of at least 1, read
// from the first 4096 characters only (a deep path makes lines long; the bound keeps them cheap).
#include "build/DiagnosticLine.h"

#include <QString>
#include <QStringList>

#include <cstdlib>

namespace {

constexpr qsizetype kReadChars = 4096;

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& line : text.split(u'\n')) {
        for (int style = 1; style <= 3; ++style) {
            const auto found = ParseDiagnosticLine(line, style);
            if (found) {
                Require(found->line >= 1);
                Require(!found->file.isEmpty());
                Require(found->file.size() <= kReadChars);
                // What lies past the first characters read never changes the answer.
                if (line.size() >= kReadChars) {
                    const auto again =
                        ParseDiagnosticLine(line.left(kReadChars) + "tail:9: x", style);
                    Require(again && again->file == found->file && again->line == found->line);
                }
            }
        }
    }
    return 0;
}
