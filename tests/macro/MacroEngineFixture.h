#pragma once

#include "StubMacroHost.h"
#include "TestEnvironment.h"
#include "macro/CMacroEngine.h"
#include "seam/CHeadlessUi.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// An engine over a stub host with a fake clock and its log in a temporary directory. The tests
// drive the ticks themselves.
class MacroEngineFixture : public testing::Test {
protected:
    MacroEngineFixture()
    {
        MacroEngineEnvironment environment;
        environment.logPath = LogPath();
        environment.clockMilliseconds = [this] { return m_now; };
        m_engine = std::make_unique<CMacroEngine>(m_host, m_ui, environment);
        m_engine->SetObserver(&m_recorder);
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QString LogPath() const { return Path(QStringLiteral("macro.txt")); }
    QString LogText() const { return QString::fromUtf8(KorvanTest::ReadFile(LogPath())); }

    // Writes a macro file and returns its path.
    QString WriteMacro(const QString& name, const QString& text) const
    {
        const QString path = Path(name);
        EXPECT_TRUE(KorvanTest::WriteFile(path, text.toUtf8()));
        return path;
    }

    bool StartText(const QString& text)
    {
        return m_engine->Start(WriteMacro(QStringLiteral("main.mac"), text));
    }

    // Ticks while the macro runs, at most `ticks` times.
    void RunTicks(int ticks)
    {
        for (int i = 0; i < ticks && m_engine->Running(); ++i) {
            m_engine->Tick();
        }
    }

    QStringList Commands() const { return m_recorder.run.log; }

    QTemporaryDir m_dir;
    qint64 m_now = 1000;
    CStubMacroHost m_host;
    CHeadlessUi m_ui;
    CMacroRunRecorder m_recorder;
    std::unique_ptr<CMacroEngine> m_engine;
};
