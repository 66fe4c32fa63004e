#include "exec/SimHexLoader.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace Sim {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The bytes of one record line after its ':'; false on an odd length or a non-hex character.
bool DecodeRecord(const std::string& line, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if ((line.size() - 1) % 2 != 0) {
        return false;
    }
    for (size_t i = 1; i + 1 < line.size(); i += 2) {
        const int high = HexDigit(line[i]);
        const int low = HexDigit(line[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes.push_back(uint8_t(high << 4 | low));
    }
    return true;
}

}  // namespace

bool LoadHexText(const std::string& text, std::vector<uint8_t>& image, std::string& error)
{
    image.resize(0x10000, 0);
    std::istringstream in(text);
    std::string line;
    std::vector<uint8_t> bytes;
    uint32_t base = 0;
    int lineNumber = 0;
    auto fail = [&](const char* what) {
        error = std::string(what) + " in line " + std::to_string(lineNumber);
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        if (line[0] != ':') {
            return fail("not a HEX record");
        }
        if (!DecodeRecord(line, bytes) || bytes.size() < 5 || bytes.size() != 5u + bytes[0]) {
            return fail("malformed record");
        }
        uint8_t sum = 0;
        for (uint8_t b : bytes) {
            sum = uint8_t(sum + b);
        }
        if (sum != 0) {
            return fail("bad checksum");
        }
        const uint32_t address = uint32_t(bytes[1] << 8 | bytes[2]);
        const uint8_t* data = bytes.data() + 4;
        switch (bytes[3]) {
        case 0x00:
            for (unsigned i = 0; i < bytes[0]; ++i) {
                const uint32_t at = base + address + i;
                if (at > 0xFFFF) {
                    return fail("address beyond 64 KiB");
                }
                image[at] = data[i];
            }
            break;
        case 0x01:
            return true;
        case 0x02:
        case 0x04:
            if (bytes[0] != 2) {
                return fail("malformed record");
            }
            base = uint32_t(data[0] << 8 | data[1]) << (bytes[3] == 0x02 ? 4 : 16);
            break;
        case 0x03:
        case 0x05:
            break;
        default:
            return fail("unknown record type");
        }
    }
    error = "no end-of-file record";
    return false;
}

bool LoadHexFile(const std::string& path, std::vector<uint8_t>& image, std::string& error)
{
    std::error_code ec;
    std::ifstream file(path, std::ios::binary);
    if (!std::filesystem::is_regular_file(path, ec) || !file) {
        error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!LoadHexText(text.str(), image, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace Sim
