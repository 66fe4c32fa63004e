#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

// The traffic log of --log: one line per read from the line ("RX"), reply sent ("TX"), target
// serial traffic ("UART>" out of the program, "UART<" into it) and fault or event note ("--"),
// each with the milliseconds since the server started. Bytes outside printable ASCII are
// written as \xNN, a backslash as \\. Costs one pointer test when no log is open.
namespace Sim {

class CTrafficLog {
public:
    CTrafficLog() = default;
    ~CTrafficLog();
    CTrafficLog(const CTrafficLog&) = delete;
    CTrafficLog& operator=(const CTrafficLog&) = delete;

    // Appends to the file (created if missing). Takes a regular file or a device, never a
    // FIFO or socket: a reader that stalls would stall the server. False with a one-line
    // reason ("cannot open the log PATH: why") when it cannot be opened; never blocks.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return m_file != nullptr; }

    void Bytes(std::string_view direction, std::span<const uint8_t> bytes);
    void Note(std::string_view text);

    static std::string Escape(std::span<const uint8_t> bytes);

private:
    void Line(std::string_view direction, std::string_view text);

    std::FILE* m_file = nullptr;
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace Sim
