// Feeds arbitrary text to the strict HEX reader and checks its bounds, and that the normalised
// rewrite of whatever a whole file loaded reads back to the same bytes at the same addresses.
#include "hex/HexReader.h"
#include "hex/HexWriter.h"

#include <QBuffer>

#include <algorithm>
#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

CHexScan Scan(const QByteArray& text, ProgramImage& image, CHexBlocks& blocks)
{
    QByteArray copy = text;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    ClearImage(image);
    blocks.clear();
    return ScanHexRecords(buffer, &image, &blocks);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static ProgramImage image;
    static ProgramImage reread;
    CHexBlocks blocks;
    CHexBlocks rereadBlocks;

    const CHexScan scan = Scan(text, image, blocks);
    Require(scan.storedBytes <= scan.dataBytes && scan.highest <= 0xFFFFFFFFLL);
    if (!scan.Whole()) {
        return 0;
    }
    const CHexScan again = Scan(FormatNormalisedHex(blocks), reread, rereadBlocks);
    Require(again.Whole() && reread == image);
    for (const auto& [start, bytes] : blocks) {
        const auto found = rereadBlocks.find(start);
        const bool blank = std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; });
        Require(blank ? found == rereadBlocks.end() : found != rereadBlocks.end() && found->second == bytes);
    }
    return 0;
}
