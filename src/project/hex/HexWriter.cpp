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

// ":" + count + address + type + data + checksum + "\r\n".
void AppendRecord(QByteArray& out, int type, int address, const uint8_t* data, int count)
{
    int sum = count + (address >> 8) + (address & 0xFF) + type;
    out.append(':');
    AppendByte(out, count);
    AppendByte(out, address >> 8);
    AppendByte(out, address & 0xFF);
    AppendByte(out, type);
    for (int i = 0; i < count; ++i) {
        sum += data[i];
        AppendByte(out, data[i]);
    }
    AppendByte(out, (0x100 - (sum & 0xFF)) & 0xFF);
    out.append("\r\n");
}

}  // namespace

QByteArray FormatNormalisedHex(const CHexBlocks& blocks)
{
    QByteArray out;
    std::int64_t bank = 0;
    for (const auto& [start, bytes] : blocks) {
        if (std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; })) {
            continue;
        }
        if ((start >> 16) != bank) {
            bank = start >> 16;
            const uint8_t base[2] = {static_cast<uint8_t>(bank >> 8), static_cast<uint8_t>(bank)};
            AppendRecord(out, 4, 0, base, 2);
        }
        AppendRecord(out, 0, static_cast<int>(start & 0xFFFF), bytes.data(), kBlock);
    }
    out.append(":00000001FF\r\n");
    return out;
}

QByteArray FormatNormalisedHex(const ProgramImage& image, int highest)
{
    const int last = std::clamp(highest, 0, static_cast<int>(image.size()) - 1);
    CHexBlocks blocks;
    for (int start = 0; start <= last; start += kBlock) {
        auto& block = blocks[start];
        std::copy_n(image.begin() + start, kBlock, block.begin());
    }
    return FormatNormalisedHex(blocks);
}
