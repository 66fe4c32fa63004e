// Random text as the Intel HEX source of a download stream: the stream must stay well formed
// (whole records only, a checksum that matches what is sent).
#include "link/DownloadStream.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const bool monitor = size > 0 && (data[0] & 1) != 0;
    const auto stream = DownloadStream::Build(text, monitor ? DownloadStream::Kind::Monitor
                                                            : DownloadStream::Kind::TargetCode);
    std::uint8_t sum = monitor ? 0xBC : 0xBB;
    qsizetype at = 0;
    while (at < stream.raw.size()) {
        const auto count = static_cast<std::uint8_t>(stream.raw[at]);
        if (at + 4 + count > stream.raw.size() || stream.raw[at + 3] != 0) {
            std::abort();  // a record cut short or without its zero byte
        }
        at += 4 + count;
    }
    for (const char c : stream.raw) {
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    }
    const QByteArray expected = '#' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0');
    if (stream.trailer != expected || stream.header != (monitor ? "+$TD" : "+$TC")) {
        std::abort();
    }
    return 0;
}
