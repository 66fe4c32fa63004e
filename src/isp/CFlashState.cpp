/*
 * Guards the shared texts with one mutex; getters return copies made under the lock, so callers
 * keep no reference to guarded data.
 */
#include "isp/CFlashState.h"

QString CFlashState::StatusText() const
{
    std::lock_guard lock(m_mutex);
    return m_statusText;
}

void CFlashState::SetStatusText(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_statusText = text;
}

void CFlashState::AppendStatusText(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_statusText += text;
}

// Both rows change under one lock, but each getter locks separately.
void CFlashState::SetInfoRows(const QString& row0000, const QString& row0008)
{
    std::lock_guard lock(m_mutex);
    m_row0000 = row0000;
    m_row0008 = row0008;
}

QString CFlashState::InfoRow0000() const
{
    std::lock_guard lock(m_mutex);
    return m_row0000;
}

QString CFlashState::InfoRow0008() const
{
    std::lock_guard lock(m_mutex);
    return m_row0008;
}
