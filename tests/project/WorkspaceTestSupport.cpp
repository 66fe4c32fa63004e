#include "WorkspaceTestSupport.h"

#include "host/ProfileFile.h"

#include <QDir>

namespace {

CSettingsStore SettingsIn(const QTemporaryDir& dir)
{
    CSettingsStore settings;
    settings.m_SystemPath = dir.path() + "/system/";
    QDir().mkpath(settings.m_SystemPath);
    return settings;
}

}  // namespace

WorkspaceTest::WorkspaceTest() : m_settings(SettingsIn(m_tmp)), m_ws(m_settings, m_ui)
{
    m_ui.SetOutputSink([](const QString&) {});
    m_ui.SetErrorSink([](const QString&) {});
    WorkspaceHooks hooks;
    hooks.openDocument = [this](const QString& path) { m_opened << path; };
    m_ws.SetHooks(hooks);
}

QString WorkspaceTest::Path(const QString& relative) const
{
    return m_tmp.path() + "/" + relative;
}

void WorkspaceTest::Write(const QString& relative, const QByteArray& bytes) const
{
    ASSERT_TRUE(KorvanTest::WriteFile(Path(relative), bytes)) << relative.toStdString();
}

QByteArray WorkspaceTest::Bytes(const QString& relative) const
{
    return KorvanTest::ReadFile(Path(relative));
}

QStringList WorkspaceTest::Lines(const QString& relative) const
{
    QStringList lines = QString::fromUtf8(Bytes(relative)).split("\r\n");
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

QString WorkspaceTest::Read(const QString& relative, const QString& section,
                            const QString& key) const
{
    return CProfileFile::ReadString(Path(relative), section, key);
}

QStringList WorkspaceTest::Keys(const QString& relative, const QString& section) const
{
    CProfileFile file(Path(relative));
    file.Load();
    return file.Keys(section);
}

void WorkspaceTest::OpenProject(const QString& dir, const QString& name, const QStringList& lines)
{
    Write(dir + "/" + name + ".tvp", (lines.join("\r\n") + "\r\n").toUtf8());
    ASSERT_TRUE(m_ws.OpenWorkspace(Path(dir), name));
}
