#include "exec/SimHexLoader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Sim {

namespace {

// A record of 255 data bytes is 521 characters; trailing blanks are allowed besides.
constexpr size_t kMaxLineLength = 4096;

struct CUniqueFile {
    explicit CUniqueFile(int descriptor) : fd(descriptor) {}
    ~CUniqueFile()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    CUniqueFile(const CUniqueFile&) = delete;
    CUniqueFile& operator=(const CUniqueFile&) = delete;
    int fd;
};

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

// The records of one file, a line at a time.
class CHexLines {
public:
    explicit CHexLines(std::vector<uint8_t>& image) : m_image(image) { m_image.resize(0x10000, 0); }

    // One line without its line feed. False when the file is bad (error set) or has ended.
    bool Take(std::string line, std::string& error);
    // After the last line: true when the end record came.
    bool Finish(std::string& error) const;
    bool Ended() const { return m_ended; }
    int LineNumber() const { return m_lineNumber; }

private:
    bool Fail(const char* what, std::string& error) const
    {
        error = std::string(what) + " in line " + std::to_string(m_lineNumber);
        return false;
    }

    std::vector<uint8_t>& m_image;
    std::vector<uint8_t> m_bytes;
    uint32_t m_base = 0;
    int m_lineNumber = 0;
    bool m_ended = false;
};

bool CHexLines::Take(std::string line, std::string& error)
{
    ++m_lineNumber;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.pop_back();
    }
    if (line.empty()) {
        return true;
    }
    if (line[0] != ':') {
        return Fail("not a HEX record", error);
    }
    std::vector<uint8_t>& bytes = m_bytes;
    if (!DecodeRecord(line, bytes) || bytes.size() < 5 || bytes.size() != 5u + bytes[0]) {
        return Fail("malformed record", error);
    }
    uint8_t sum = 0;
    for (uint8_t b : bytes) {
        sum = uint8_t(sum + b);
    }
    if (sum != 0) {
        return Fail("bad checksum", error);
    }
    const uint32_t address = uint32_t(bytes[1] << 8 | bytes[2]);
    const uint8_t* data = bytes.data() + 4;
    switch (bytes[3]) {
    case 0x00:
        for (unsigned i = 0; i < bytes[0]; ++i) {
            const uint32_t at = m_base + address + i;
            if (at > 0xFFFF) {
                return Fail("address beyond 64 KiB", error);
            }
            m_image[at] = data[i];
        }
        return true;
    case 0x01:
        m_ended = true;
        return false;
    case 0x02:
    case 0x04:
        if (bytes[0] != 2) {
            return Fail("malformed record", error);
        }
        m_base = uint32_t(data[0] << 8 | data[1]) << (bytes[3] == 0x02 ? 4 : 16);
        return true;
    case 0x03:
    case 0x05:
        return true;
    default:
        return Fail("unknown record type", error);
    }
}

bool CHexLines::Finish(std::string& error) const
{
    if (!m_ended) {
        error = "no end-of-file record";
    }
    return m_ended;
}

}  // namespace

bool LoadHexText(const std::string& text, std::vector<uint8_t>& image, std::string& error)
{
    CHexLines lines(image);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!lines.Take(line, error)) {
            return lines.Ended();
        }
    }
    return lines.Finish(error);
}

bool LoadHexFile(const std::string& path, std::vector<uint8_t>& image, std::string& error)
{
    // Checked on the open descriptor, and opened without waiting: a FIFO is refused at once
    // instead of waiting for a writer.
    CUniqueFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "cannot open " + path + ": not a regular file";
        return false;
    }
    // Streamed in bounded memory: a huge file that is no HEX file fails at its first line.
    CHexLines lines(image);
    std::string line;
    char buffer[65536];
    auto fail = [&] {
        error = path + ": " + error;
        return false;
    };
    for (;;) {
        ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = "cannot read " + path + ": " + std::strerror(errno);
            return false;
        }
        if (n == 0) {
            break;
        }
        for (const char* at = buffer; at < buffer + n;) {
            const char* end =
                static_cast<const char*>(std::memchr(at, '\n', size_t(buffer + n - at)));
            const size_t length = size_t((end ? end : buffer + n) - at);
            line.append(at, std::min(length, kMaxLineLength + 1 - line.size()));
            if (line.size() > kMaxLineLength) {
                // No record is this long: the line is judged by its start.
                line.resize(kMaxLineLength);
                if (!lines.Take(line, error)) {
                    return lines.Ended() || fail();
                }
                error = "malformed record in line " + std::to_string(lines.LineNumber());
                return fail();
            }
            if (!end) {
                break;
            }
            if (!lines.Take(std::move(line), error)) {
                return lines.Ended() || fail();
            }
            line.clear();
            at = end + 1;
        }
    }
    if (!line.empty() && !lines.Take(std::move(line), error)) {
        return lines.Ended() || fail();
    }
    return lines.Finish(error) || fail();
}

}  // namespace Sim
