/*
 * Carries serial bytes between the simulated core and host files. On output, the first write error
 * is kept with its errno, later bytes are dropped, and Finish turns the kept error into a message.
 * On input, a call does at most one read and hands the bytes to the core, until the input has
 * ended. Put needs a successful Open before it, and each class closes only a file it opened
 * itself, not a standard stream.
 */
#include "exec/SimUart.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Sim {

namespace {

constexpr size_t kReadAhead = 256;

}  // namespace

CUartOutput::~CUartOutput()
{
    if (m_ownsFile && m_file) {
        std::fclose(m_file);
    }
}

bool CUartOutput::Open(const std::string& path, std::string& error)
{
    m_path = path;
    if (path == "-") {
        m_file = stdout;
        return true;
    }
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    m_ownsFile = true;
    return true;
}

void CUartOutput::Put(uint8_t byte)
{
    if (m_failed) {
        return;
    }
    // fputc may only fill the stdio buffer, so an error can first show in fflush; errno is saved
    // at once, before a later call can change it.
    if (std::fputc(byte, m_file) == EOF || (byte == '\n' && std::fflush(m_file) != 0)) {
        m_failed = true;
        m_errno = errno;
    }
}

bool CUartOutput::Finish(std::string& error)
{
    if (!m_file) {
        return true;
    }
    if (!m_failed && std::fflush(m_file) != 0) {
        m_failed = true;
        m_errno = errno;
    }
    if (m_failed) {
        error = "cannot write the serial output to " + (m_path == "-" ? "standard output" : m_path) +
                ": " + std::strerror(m_errno);
    }
    return !m_failed;
}

CUartInput::~CUartInput()
{
    if (m_ownsFd && m_fd >= 0) {
        ::close(m_fd);
    }
}

bool CUartInput::Open(const std::string& path, std::string& error)
{
    if (path == "-") {
        m_fd = 0;
        return true;
    }
    // Without waiting for a FIFO's writer.
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    m_ownsFd = true;
    return true;
}

void CUartInput::TopUp(CMcs51Core& core)
{
    // With 255 bytes waiting, one more read of up to 256 is still made, so reading ahead leaves at
    // most 511 queued.
    if (m_ended || m_fd < 0 || core.SerialInputBacklog() >= kReadAhead) {
        return;
    }
    // poll first: standard input is shared with the caller and stays in blocking mode.
    pollfd ready{m_fd, POLLIN, 0};
    // A zero timeout only checks. A hang-up counts as ready too, which lets the read below find
    // the end.
    if (::poll(&ready, 1, 0) <= 0) {
        return;
    }
    uint8_t buffer[kReadAhead];
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n > 0) {
        core.FeedSerialInput(std::span<const uint8_t>(buffer, size_t(n)));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        m_ended = true;  // the end of the input, or an error that reading again would repeat
    }
}

}  // namespace Sim
