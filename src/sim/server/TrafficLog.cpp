/*
 * Writes timestamped lines to a log file opened for appending. Bytes and Note both end in Line,
 * which takes the time, locks, prints and flushes; both do nothing while no file is open, so
 * callers need not check first. Open turns a path into the stream that the others share and
 * refuses FIFOs and sockets.
 */
#include "server/TrafficLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sim {

CTrafficLog::~CTrafficLog()
{
    if (m_file) {
        std::fclose(m_file);
    }
}

bool CTrafficLog::Open(const std::string& path, std::string& error)
{
    const std::string cannot = "cannot open the log " + path + ": ";
    // The reason is already a string when this closes the descriptor, so close() cannot disturb
    // the errno it was made from.
    auto refuse = [&](int fd, const std::string& why) {
        if (fd >= 0) {
            ::close(fd);
        }
        error = cannot + why;
        return false;
    };
    auto notAFile = [](const struct stat& s) { return S_ISFIFO(s.st_mode) || S_ISSOCK(s.st_mode); };
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && notAFile(st)) {
        return refuse(-1, "it is a FIFO or socket; give a file");
    }
    // Non-blocking, so that a FIFO put there meanwhile cannot hang the open.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                    0644);
    if (fd < 0) {
        return refuse(-1, std::strerror(errno));
    }
    // Asks the opened descriptor, not the path again, since the path may name something else by
    // now.
    if (::fstat(fd, &st) != 0 || notAFile(st)) {
        return refuse(fd, "it is a FIFO or socket; give a file");
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return refuse(fd, std::strerror(errno));
    }
    // From here the stream owns the descriptor; the destructor's fclose closes both.
    m_file = ::fdopen(fd, "a");
    if (!m_file) {
        return refuse(fd, std::strerror(errno));
    }
    return true;
}

// The bytes 41 5C 0A become A\\\x0A: a doubled backslash cannot be mistaken for the start of an
// escaped byte.
std::string CTrafficLog::Escape(std::span<const uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (uint8_t b : bytes) {
        if (b == '\\') {
            text += "\\\\";
        } else if (b >= 0x20 && b < 0x7F) {
            text += char(b);
        } else {
            text += "\\x";
            text += kDigits[b >> 4];
            text += kDigits[b & 0x0F];
        }
    }
    return text;
}

void CTrafficLog::Bytes(std::string_view direction, std::span<const uint8_t> bytes)
{
    if (m_file) {
        Line(direction, Escape(bytes));
    }
}

void CTrafficLog::Note(std::string_view text)
{
    if (m_file) {
        Line("--", text);
    }
}

void CTrafficLog::Line(std::string_view direction, std::string_view text)
{
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start)
            .count();
    std::lock_guard lock(m_mutex);
    // The lengths are passed because string views need not end in a null. "RX" is padded to five
    // columns, the width of "UART>".
    std::fprintf(m_file, "%10.3f %-5.*s %.*s\n", ms, int(direction.size()), direction.data(),
                 int(text.size()), text.data());
    std::fflush(m_file);
}

}  // namespace Sim
