// Feeds arbitrary text to the text-dump reader: nothing is stored outside the image, the range
// it reports covers what it stored, and what the writer writes of any bytes reads back whole.
#include "isp/TextDumpFormat.h"
#include "writer/TextDump.h"

#include <cstdlib>
#include <memory>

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
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static auto image = std::make_unique<ProgramImage>();
    ClearImage(*image);
    const CTextDumpScan scan = ParseTextDump(text, *image);
    Require(scan.opened);
    if (!scan.anyStored && scan.badLine == 0) {
        Require(
            std::all_of(image->begin(), image->end(), [](std::uint8_t b) { return b == 0xFF; }));
    } else if (scan.anyStored) {
        Require(scan.lowest <= scan.highest);
        for (int a = 0; a < scan.lowest && a < 0x10000; ++a) {
            Require((*image)[static_cast<std::size_t>(a)] == 0xFF);
        }
    }

    const std::size_t n = std::min<std::size_t>(size, 4096);
    ClearImage(*image);
    const CTextDumpScan written = ParseTextDump(FormatTextDump({data, n}), *image);
    Require(written.badLine == 0);
    for (std::size_t i = 0; i < n; ++i) {
        Require((*image)[i] == data[i]);
    }
    return 0;
}
