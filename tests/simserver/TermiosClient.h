#pragma once

#include <optional>
#include <string>

// The PC's end of the line as a plain termios client: raw 8N1 on the device path, whole
// writes, and replies cut as the IDE cuts them (a reply ends two characters after a '#').
namespace SimTest {

class CTermiosClient {
public:
    explicit CTermiosClient(const std::string& path, int baud = 57600);
    ~CTermiosClient();
    CTermiosClient(const CTermiosClient&) = delete;
    CTermiosClient& operator=(const CTermiosClient&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    bool Write(const std::string& bytes);
    // The next reply, or nothing when none completes within the time-out.
    std::optional<std::string> ReadReply(int timeoutMs = 3000);
    std::optional<std::string> Ask(const std::string& bytes, int timeoutMs = 3000);
    // Up to count bytes within the time-out (for the target's serial port).
    std::string ReadBytes(size_t count, int timeoutMs);
    // True when the far side has gone (hang-up) within the time-out.
    bool WaitHangUp(int timeoutMs);

private:
    int m_fd = -1;
    std::string m_pending;
};

}  // namespace SimTest
