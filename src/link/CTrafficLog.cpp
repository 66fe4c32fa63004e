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

void CTrafficLog::Write(const QByteArray& text)
{
    if (!Enabled()) {
        return;
    }
    {
        std::lock_guard lock(m_fileMutex);
        QFile file(Path());
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            file.write(text);
        }
        m_ui.AppendDebug(QString::fromLatin1(text));
    }
}
