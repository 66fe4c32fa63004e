/*
 * Turns a project record into paths, giving an empty workspace path for a record that stands for
 * no project.
 */
#include "workspace/CProjectRecord.h"

#include "host/Paths.h"
#include "workspace/WorkspacePaths.h"

QString CProjectRecord::WorkspaceFile() const
{
    if (!IsSet()) {
        return QString();
    }
    return Host::ResolveCaseInsensitive(m_directory + m_name + kExtension);
}

QString CProjectRecord::SourcePath(const QString& entry) const
{
    return WorkspacePaths::Resolve(m_directory, entry);
}
