/*
 * Finds the code address for a breakpoint by asking the line table about the given line and then
 * the following ones, with the file's newline count as the limit of the search.
 */
#include "link/BreakpointLine.h"

#include "host/NumberText.h"
#include "host/Paths.h"
#include "link/ILineAddressLookup.h"

#include <QFile>

namespace {

// The number of newline characters in a file, -1 when it cannot be read.
long long CountLines(const QString& path)
{
    QFile file(Host::ResolveCaseInsensitive(Host::ToHostPath(path)));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    long long lines = 0;
    while (!file.atEnd()) {
        lines += file.read(1 << 16).count('\n');
    }
    return lines;
}

}  // namespace

int BreakpointAddress(const QString& location, const ILineAddressLookup& lines)
{
    return FindBreakpointPlace(location, lines).address;
}

BreakpointPlace FindBreakpointPlace(const QString& location, const ILineAddressLookup& lines)
{
    // The path may hold a colon itself: "C:\a.c:12" must give "C:\a.c" and 12.
    const qsizetype colon = location.lastIndexOf(u':');
    if (colon < 0) {
        return {};
    }
    const QString path = location.left(colon);
    const long long count = CountLines(path);
    long long line = NumberText::ParseDecimal(QStringView(location).mid(colon + 1));
    do {
        const int address = lines.FindAddress(path, static_cast<int>(line));
        if (address >= 0) {
            return {address, static_cast<int>(line)};
        }
        ++line;
    } while (line <= count);
    return {};
}
