#include "server/TrafficLog.h"

namespace Sim {

CTrafficLog::~CTrafficLog()
{
    if (m_file) {
        std::fclose(m_file);
    }
}

bool CTrafficLog::Open(const std::string& path)
{
    m_file = std::fopen(path.c_str(), "a");
    return m_file != nullptr;
}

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
    std::fprintf(m_file, "%10.3f %-5.*s %.*s\n", ms, int(direction.size()), direction.data(),
                 int(text.size()), text.data());
    std::fflush(m_file);
}

}  // namespace Sim
