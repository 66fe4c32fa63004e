/*
 * Formats a program image as HEX text in aligned blocks, leaving out blank ones. The omission
 * loses nothing as long as the reader starts from an image filled with 0xFF.
 */
#include "hex/HexWriter.h"

#include <algorithm>

namespace {

constexpr int kBlock = 16;
constexpr char kDigits[] = "0123456789ABCDEF";

void AppendByte(QByteArray& out, int value)
{
    out.append(kDigits[(value >> 4) & 0xF]);
    out.append(kDigits[value & 0xF]);
}

bool IsBlank(const ProgramImage& image, int start)
{
    return std::all_of(image.begin() + start, image.begin() + start + kBlock,
                       [](uint8_t b) { return b == 0xFF; });
}

void AppendRecord(QByteArray& out, const ProgramImage& image, int start)
{
    int sum = kBlock + (start >> 8) + (start & 0xFF);
    out.append(":10");
    AppendByte(out, start >> 8);
    AppendByte(out, start & 0xFF);
    out.append("00");
    for (int i = 0; i < kBlock; ++i) {
        const int byte = image[static_cast<size_t>(start + i)];
        sum += byte;
        AppendByte(out, byte);
    }
    // Makes all bytes of the record add up to 0 modulo 256: 16 zero bytes at address 0 sum to 0x10
    // and give F0. The outer mask turns 0x100 into 00.
    AppendByte(out, (0x100 - (sum & 0xFF)) & 0xFF);
    out.append("\r\n");
}

}  // namespace

QByteArray FormatNormalisedHex(const ProgramImage& image, int highest)
{
    // Clearing the low four bits finds the block start: 0x1234 becomes 0x1230.
    const int lastBlock =
        std::clamp(highest, 0, static_cast<int>(image.size()) - 1) & ~(kBlock - 1);
    QByteArray out;
    for (int start = 0; start <= lastBlock; start += kBlock) {
        if (!IsBlank(image, start)) {
            AppendRecord(out, image, start);
        }
    }
    out.append(":00000001FF\r\n");
    return out;
}
