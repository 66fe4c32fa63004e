#pragma once

#include "TestEnvironment.h"
#include "seam/CHeadlessUi.h"
#include "settings/CSettingsStore.h"
#include "workspace/CWorkspace.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// FIFOs made at the given paths, watched while the object lives: once `seconds` have passed, a
// reader blocked in opening one is released by opening its writing end, so that a test of code
// that must not open them fails (Released()) instead of hanging.
class CFifoWatchdog {
public:
    explicit CFifoWatchdog(QStringList paths, int seconds = 5);
    ~CFifoWatchdog();
    CFifoWatchdog(const CFifoWatchdog&) = delete;
    CFifoWatchdog& operator=(const CFifoWatchdog&) = delete;

    bool Made() const { return m_made; }
    bool Released() const { return m_released; }

private:
    void Watch(int seconds);

    QStringList m_paths;
    bool m_made = true;
    std::atomic<bool> m_released{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

// A workspace on real files in a fresh temporary directory, with a headless user interface
// that records messages and questions, and hooks that record what the editor would open.
class WorkspaceTest : public testing::Test {
protected:
    WorkspaceTest();

    // <temporary directory>/<relative>
    QString Path(const QString& relative) const;
    // Writes a file (creating its directories); "\n" in the text is written as given.
    void Write(const QString& relative, const QByteArray& bytes) const;
    QByteArray Bytes(const QString& relative) const;
    // The file's lines, split at "\r\n".
    QStringList Lines(const QString& relative) const;
    QString Read(const QString& relative, const QString& section, const QString& key) const;
    // The keys of a section in file order.
    QStringList Keys(const QString& relative, const QString& section) const;

    // Opens <dir>/<name>.tvp after writing it with the given text (lines joined with "\r\n").
    void OpenProject(const QString& dir, const QString& name, const QStringList& lines);

    QTemporaryDir m_tmp;
    CSettingsStore m_settings;
    CHeadlessUi m_ui;
    CWorkspace m_ws;
    QStringList m_opened;  // documents the editor was asked to open
};
