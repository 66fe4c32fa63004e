/*
 * Records link traffic in a bounded ring and, when enabled, in a file and the DEBUG tab. Write and
 * WriteFromReader differ only in how they reach the tab: directly, or through a post. One mutex
 * covers the ring and the appends to the file, and WriteFailure uses the ring to supply the file
 * with what was not written while logging was off.
 */
#include "link/CTrafficLog.h"

#include "host/Paths.h"
#include "seam/IUserInterface.h"

#include <QFile>

CTrafficLog::CTrafficLog(IUserInterface& ui) : m_ui(ui)
{}

void CTrafficLog::SetEnabled(bool on)
{
    m_enabled = on;
}

QString CTrafficLog::Path()
{
    return Host::SystemDirectory() + kFileName;
}

void CTrafficLog::DeleteFile()
{
    QFile::remove(Path());
}

void CTrafficLog::Keep(const QByteArray& text)
{
    m_ring.push_back(text);
    // The 65th entry pushes out the oldest, so at most 64 remain.
    if (m_ring.size() > kRingEntries) {
        m_ring.pop_front();
    }
}

bool CTrafficLog::AppendToFile(const QByteArray& text)
{
    // Closed again on return, which flushes the entry; nothing stays buffered between calls.
    QFile file(Path());
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(text) == text.size();
}

void CTrafficLog::Write(const QByteArray& text)
{
    std::lock_guard lock(m_mutex);
    Keep(text);
    if (Enabled()) {
        AppendToFile(text);
        m_ui.AppendDebug(QString::fromLatin1(text));
    }
}

void CTrafficLog::WriteFromReader(const QByteArray& text)
{
    std::lock_guard lock(m_mutex);
    Keep(text);
    if (Enabled()) {
        AppendToFile(text);
        // The text is captured by value, as the work may run after this call has returned.
        m_uiThread.Post([this, text] { m_ui.AppendDebug(QString::fromLatin1(text)); });
    }
}

void CTrafficLog::WriteFailure(const QByteArray& reason)
{
    std::lock_guard lock(m_mutex);
    if (!Enabled()) {
        QByteArray text = "\r\n<Last " +
                          QByteArray::number(static_cast<qulonglong>(m_ring.size())) +
                          " entries before the failure>\r\n";
        for (const QByteArray& entry : m_ring) {
            text += entry;
        }
        AppendToFile(text + "\r\n<Session failed: " + reason + ">\r\n");
    }
    m_ring.clear();
}

void CTrafficLog::ClearRing()
{
    std::lock_guard lock(m_mutex);
    m_ring.clear();
}

QByteArray CTrafficLog::RingText() const
{
    std::lock_guard lock(m_mutex);
    QByteArray text;
    for (const QByteArray& entry : m_ring) {
        text += entry;
    }
    return text;
}
