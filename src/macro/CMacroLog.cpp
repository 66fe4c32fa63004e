/*
 * Keeps no file open between calls: Append reopens it and closes it on return, and drops the text
 * if opening fails.
 */
#include "macro/CMacroLog.h"

#include "host/Paths.h"

#include <QFile>

CMacroLog::CMacroLog(const QString& path)
    : m_path(path.isEmpty() ? Host::SystemDirectory() + QStringLiteral("macro.txt") : path)
{}

void CMacroLog::Clear()
{
    QFile::remove(m_path);
}

void CMacroLog::Append(const QString& text)
{
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(text.toUtf8());
    }
}
