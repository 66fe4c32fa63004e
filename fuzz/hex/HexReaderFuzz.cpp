// Feeds arbitrary text to the HEX reader in both of its modes and checks that the normalised
// rewrite of whatever was loaded reads back to the same image.
#include "hex/HexReader.h"
#include "hex/HexWriter.h"

#include <QBuffer>

#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

CHexScan Scan(const QByteArray& text, const CHexReadOptions& options, ProgramImage& image)
{
    QByteArray copy = text;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    ClearImage(image);
    return ScanHexRecords(buffer, options, &image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static ProgramImage image;
    static ProgramImage reread;

    const CHexScan flash = Scan(text, {true, true}, image);
    Require(flash.storedBytes <= flash.dataBytes && flash.highest <= 0xFFFF + 0xFF - 1);

    const CHexScan build = Scan(text, {false, false}, image);
    Require(build.storedBytes <= build.dataBytes && build.highest <= 0xFFFF + 0xFF - 1);

    const QByteArray normalised = FormatNormalisedHex(image, build.highest);
    for (const bool readChecksum : {false, true}) {
        Scan(normalised, {false, readChecksum}, reread);
        Require(reread == image);
    }
    return 0;
}
