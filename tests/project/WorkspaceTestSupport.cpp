/*
 * Runs the workspace tests on real files: WorkspaceTest writes project files below a temporary
 * directory, opens them through CWorkspace and reads them back from disk, so a test sees what was
 * really saved. Message output is swallowed and opened documents are recorded through a hook.
 * CFifoWatchdog keeps a test from hanging when the tested code opens a FIFO; its thread sleeps on
 * a condition variable until it is stopped or its time is up.
 */
#include "WorkspaceTestSupport.h"

#include "host/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CSettingsStore SettingsIn(const QTemporaryDir& dir)
{
    CSettingsStore settings;
    settings.m_SystemPath = dir.path() + "/system/";
    QDir().mkpath(settings.m_SystemPath);
    return settings;
}

}  // namespace

CFifoWatchdog::CFifoWatchdog(QStringList paths, int seconds) : m_paths(std::move(paths))
{
    for (const QString& path : m_paths) {
        QDir().mkpath(QFileInfo(path).path());
        // After one failure m_made stays false and no further FIFO is created.
        m_made = m_made && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    }
    // Started last, once the paths are complete, because the thread reads them.
    m_thread = std::thread([this, seconds] { Watch(seconds); });
}

CFifoWatchdog::~CFifoWatchdog()
{
    {
        // The flag is set under the mutex so that the watching thread cannot miss the wake-up
        // between its check and its wait.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CFifoWatchdog::Watch(int seconds)
{
    std::unique_lock lock(m_mutex);
    // True means that the object is being destroyed before the time ran out, so the FIFOs are left
    // alone.
    if (m_wake.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_stop; })) {
        return;
    }
    // Opening the writing end without blocking succeeds only while a reader waits on the FIFO.
    while (!m_stop) {
        for (const QString& path : m_paths) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                m_released = true;
            }
        }
        // Waiting gives up the mutex, which lets the destructor set m_stop between two rounds.
        m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stop; });
    }
}

// The settings are built from m_tmp, which therefore has to be declared before them.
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
    // Text ending in "\r\n" splits into one empty string too many, which is dropped here.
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
