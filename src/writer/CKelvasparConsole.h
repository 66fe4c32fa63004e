#pragma once

#include <QString>

#include <cstdio>
#include <mutex>

// Where the command line reports: step lines on the output, messages on the error stream, and
// on a terminal a progress line that other lines clear and the next redraw brings back.
// Any thread may call it.
class CKelvasparConsole {
public:
    CKelvasparConsole(std::FILE* out, std::FILE* err, bool terminal);

    bool Terminal() const { return m_terminal; }
    void Line(const QString& text);
    void Error(const QString& text);
    // The progress line (terminal only); an empty text removes it.
    void Bar(const QString& text);

private:
    void ClearBarLocked();

    std::mutex m_mutex;
    std::FILE* m_out;
    std::FILE* m_err;
    bool m_terminal;
    bool m_barShown = false;
};
