#pragma once

#include "TestEnvironment.h"
#include "build/CBuildPipeline.h"
#include "seam/CHeadlessUi.h"
#include "settings/CSettingsStore.h"
#include "workspace/CWorkspace.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

// A workspace, settings store, headless user interface and build pipeline on files in a fresh
// temporary directory, with the build tree as the installation root (its bin/new/ holds the
// toolchain wrappers). Hooks record what the build asked of the debugger, editor and macros.
class BuildTest : public testing::Test {
protected:
    BuildTest();
    ~BuildTest() override;

    // <temporary directory>/<relative>
    QString Path(const QString& relative) const;
    void Write(const QString& relative, const QByteArray& bytes) const;
    QByteArray Bytes(const QString& relative) const;
    // Copies samples/<name> to <temporary directory>/<to> (default: the same name).
    QString CopySample(const QString& name, const QString& to = QString()) const;
    // Opens <dir>/<name>.tvp (dir relative to the temporary directory).
    void Open(const QString& dir, const QString& name);
    // A workspace file with the New-style tools of the installation and the given sources.
    void WriteProject(const QString& dir, const QString& name, const QStringList& sources,
                      const QStringList& extraOption = {});

    // Runs the event loop until no batch runs and the state word is idle (or only bit 8).
    bool WaitForBuild(int timeoutMs = 60000);
    // The BUILD tab.
    QString BuildTab() const;
    // Sets the file's modification time relative to now (seconds, may be negative).
    static void SetAge(const QString& path, int secondsAgo);

    QTemporaryDir m_tmp;
    CSettingsStore m_settings;
    CHeadlessUi m_ui;
    CWorkspace m_ws;
    CBuildState m_state;
    CBuildPipeline m_build;

    QStringList m_results;  // "ok" / "error" per reported build result
    int m_programStarts = 0;
    int m_flashUpdates = 0;
    int m_debuggerStops = 0;
    bool m_sessionActive = false;
    QString m_openedPath;
    int m_openedLine = -1;
};

// Independent readings of a HEX file for checking the summary: the test's own parse of the
// records, not the project's reader.
struct HexFacts {
    std::uint32_t sum = 0;
    int highest = 0;
    std::uint16_t quintark = 0;
    int records = 0;
};
HexFacts ReadHexFacts(const QByteArray& hex);
