// Feeds arbitrary map and memory-map text (split at the first NUL byte) to the readers of the
// summary's data sizes: sizes are never negative, and the memory layout never counts more data
// cells than it has cells.
#include "build/MapFileSizes.h"

#include <QByteArray>

#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype nul = input.indexOf('\0');
    const QByteArray map = nul < 0 ? input : input.left(nul);
    const QByteArray mem = nul < 0 ? QByteArray() : input.mid(nul + 1);

    const DataSizes classic = ParseClassicMap(map);
    Require(classic.data >= 0 && classic.idata >= 0 && classic.xdata >= 0);
    const DataSizes sizes = ParseNewStyleMap(map, mem);
    Require(sizes.data >= 0 && sizes.idata >= 0 && sizes.xdata >= 0);
    const int cells = CountMemDataCells(mem);
    Require(cells >= 0 && cells <= mem.count('|'));
    if (IsSdccLinkerMap(map)) {
        Require(sizes.data == cells);
    }
    return 0;
}
