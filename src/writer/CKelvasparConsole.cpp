/*
 * Prints finished lines to two streams and keeps at most one unterminated progress text on the
 * output. Line, Error and Bar share one mutex and call ClearBarLocked first, so a message never
 * lands behind a half-drawn bar; m_barShown tells whether there is one to erase.
 */
#include "writer/CKelvasparConsole.h"

CKelvasparConsole::CKelvasparConsole(std::FILE* out, std::FILE* err, bool terminal)
    : m_out(out),
      m_err(err),
      m_terminal(terminal)
{}

void CKelvasparConsole::ClearBarLocked()
{
    if (m_barShown) {
        // A bar is written without a newline, so '\r' returns to its start and ESC [K erases to
        // the end of the row.
        std::fputs("\r\033[K", m_out);
        std::fflush(m_out);
        m_barShown = false;
    }
}

void CKelvasparConsole::Line(const QString& text)
{
    std::lock_guard lock(m_mutex);
    ClearBarLocked();
    std::fprintf(m_out, "%s\n", text.toLocal8Bit().constData());
    std::fflush(m_out);
}

void CKelvasparConsole::Error(const QString& text)
{
    std::lock_guard lock(m_mutex);
    ClearBarLocked();
    std::fprintf(m_err, "%s\n", text.toLocal8Bit().constData());
    std::fflush(m_err);
}

void CKelvasparConsole::Bar(const QString& text)
{
    if (!m_terminal) {
        return;
    }
    std::lock_guard lock(m_mutex);
    ClearBarLocked();
    if (!text.isEmpty()) {
        std::fputs(text.toLocal8Bit().constData(), m_out);
        std::fflush(m_out);
        m_barShown = true;
    }
}
