// Breakpoints in the sources of real SDCC builds, on the simulator: in an assembler source (its
// line records come from the assembler's debug option), in files whose names the toolchain
// rewrites, and in two files of the same name in different directories; a breakpoint on a line
// without code is refused aloud.
#include "TestEnvironment.h"
#include "ide/CBrisoltApp.h"
#include "seam/CHeadlessUi.h"
#include "support/link/SimulatorProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kSamples = QStringLiteral(KORVAN_SAMPLES);

class SourceBreakpoints : public testing::Test {
protected:
    void SetUp() override
    {
        qputenv("KORVAN_ROOT", KORVAN_BUILD_ROOT);
        ASSERT_TRUE(m_sim.Start({"--device", "DO80Z520"})) << m_sim.Output().toStdString();
        const QString system = m_dir.filePath("system");
        QDir().mkpath(system);
        Write(system + "/option.ini",
              "[Option]\r\nCOM=" + m_sim.LinkPath().toLocal8Bit() +
                  "\r\nBAUDRATE=57600\r\nCLOCKFINAL=0100E1C5C7\r\nEMULROM=0\r\nEMULRAM=0\r\n"
                  "EMULCLOCK=0\r\nEMULRESET=0\r\n");
        m_ui.SetDefaultAnswer(true);
        m_app = std::make_unique<CBrisoltApp>(m_ui);
        m_app->Start({}, system + "/");
    }
    void TearDown() override
    {
        if (m_app) {
            m_app->RequestExit();
        }
        m_app.reset();
    }
    static void Write(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(KorvanTest::WriteFile(path, text)) << path.toStdString();
    }
    static bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
    {
        return KorvanTest::WaitUntil(done, timeoutMs);
    }
    bool WaitForBuild()
    {
        return WaitUntil([&] { return !m_app->Build().IsRunning() && m_app->BuildState().Value() == 0; },
                         120000);
    }
    // The 1-based line of the file that holds the marker.
    static int LineOf(const QString& file, const char* marker)
    {
        const QList<QByteArray> lines = KorvanTest::ReadFile(file).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].contains(marker)) {
                return static_cast<int>(i + 1);
            }
        }
        return -1;
    }
    QString Debug() const { return m_ui.TabText(IUserInterface::TabDebug); }
    // Go (which starts the session the first time) and wait for the next stop.
    bool GoToStop()
    {
        const QString before = Debug();
        m_app->Debugger().GoKey();
        return WaitUntil([&] { return Debug() != before; }, 30000) &&
               WaitUntil(
                   [&] {
                       return m_ui.DebugStatus() == CDebuggerState::kStatusStop &&
                              m_app->Debugger().State().Idle();
                   },
                   30000);
    }
    CDebuggerState::Location At() const { return m_app->Debugger().State().ExecutionLocation(); }

    QTemporaryDir m_dir;
    LinkTest::CSimulatorProcess m_sim;
    CHeadlessUi m_ui;
    std::unique_ptr<CBrisoltApp> m_app;
};

void CopyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& info : QDir(from).entryInfoList(QDir::Files | QDir::Dirs |
                                                          QDir::NoDotAndDotDot)) {
        if (info.isDir()) {
            CopyTree(info.absoluteFilePath(), to + "/" + info.fileName());
        } else {
            QFile::copy(info.absoluteFilePath(), to + "/" + info.fileName());
        }
    }
}

TEST_F(SourceBreakpoints, ABreakpointInTheMixedSamplesAssemblerSourceStopsThere)
{
    const QString project = m_dir.filePath("mixed") + "/";
    CopyTree(kSamples + "/mixed", project);
    ASSERT_TRUE(m_app->Workspace().OpenWorkspace(project, "mixed"));
    m_app->Build().MakeLibrary();
    ASSERT_TRUE(WaitForBuild());
    m_app->Build().Build();
    ASSERT_TRUE(WaitForBuild());
    ASSERT_EQ(m_app->Build().LastBuildResult(), std::optional<bool>(true))
        << m_ui.TabText(IUserInterface::TabBuild).toStdString();

    const QString source = project + "util.asm";
    const int swap = LineOf(source, "\tswap\ta");
    ASSERT_GT(swap, 0);
    m_app->Debugger().ToggleBreakpoint(source, swap - 1);
    ASSERT_TRUE(GoToStop()) << Debug().toStdString();
    EXPECT_EQ(At().file, "util.asm") << Debug().toStdString();
    EXPECT_EQ(At().lineIndex + 1, swap);
    EXPECT_FALSE(Debug().contains("Breakpoint not set")) << Debug().toStdString();
}

// Each function stores a mark the test's breakpoints follow: main calls them in this order.
TEST_F(SourceBreakpoints, RewrittenNamesAndSameNamedFilesInOtherDirectoriesKeepTheirBreakpoints)
{
    const QString project = m_dir.filePath("names") + "/";
    struct Source {
        const char* file;
        const char* function;
    };
    const Source sources[] = {{"my file.c", "in_blank"},
                              {"a&b.c", "in_ampersand"},
                              {"(par).c", "in_parentheses"},
                              {"events.c", "top_event"},
                              {"sub/events.c", "sub_event"}};
    QByteArray main = "#include <DO80Z520.h>\n";
    QByteArray calls;
    int padding = 0;
    for (const Source& s : sources) {
        main += QByteArray("void ") + s.function + "(void);\n";
        calls += QByteArray("    ") + s.function + "();\n";
        // Blank lines apart, so that no two files define the same C line symbol; the second
        // events.c has its code further down its generated assembly too (its variables come
        // first), or the assembler line symbols of the two "events" modules would collide.
        QByteArray variables;
        for (int v = 0; QByteArray(s.file) == "sub/events.c" && v < 40; ++v) {
            variables += "unsigned char pad" + QByteArray::number(v) + ";\n";
        }
        Write(project + s.file, "#include <DO80Z520.h>\n" + variables + QByteArray(padding, '\n') +
                                    "void " + s.function +
                                    "(void)\n{\n    P1 = " + QByteArray::number(padding) +
                                    "; /* mark */\n}\n");
        padding += 3;
    }
    main += "void main(void)\n{\n" + calls + "    for (;;) {\n    }\n}\n";
    Write(project + "main.c", main);
    Write(project + "names.tvp",
          "[target file]\r\n1=names.exe\r\n[source file]\r\ncount=6\r\n1=main.c\r\n"
          "2=my file.c\r\n3=a&b.c\r\n4=(par).c\r\n5=events.c\r\n6=" +
              project.toLocal8Bit() + "sub/events.c\r\n"
              "[Option]\r\nCompilerPath=C:\\KORVAN\\BIN\\NEW\\ROZOD.EXE\r\nDevice=-G DO80Z520\r\n"
              "CompilerOption=--debug -I C:\\KORVAN\\INCLUDE_NEW -L C:\\KORVAN\\LIB\\BUILD\\SMALL\r\n"
              "LinkerPath=C:\\KORVAN\\BIN\\NEW\\ASLINK.EXE\r\nAsmPath=C:\\KORVAN\\BIN\\NEW\\ASX8051.EXE\r\n"
              "AsmOption=-cjl\r\nCompilerStyle=2\r\nBackupType=4\r\n");
    ASSERT_TRUE(m_app->Workspace().OpenWorkspace(project, "names"));
    m_app->Build().Build();
    ASSERT_TRUE(WaitForBuild());
    ASSERT_EQ(m_app->Build().LastBuildResult(), std::optional<bool>(true))
        << m_ui.TabText(IUserInterface::TabBuild).toStdString();

    // Set in reverse order: the stops must follow the program, not the list.
    for (int i = static_cast<int>(std::size(sources)) - 1; i >= 0; --i) {
        const QString file = project + sources[i].file;
        m_app->Debugger().ToggleBreakpoint(file, LineOf(file, "/* mark */") - 1);
    }
    // A line past the end of the code of a file that has code elsewhere: refused aloud.
    m_app->Debugger().ToggleBreakpoint(project + "events.c", LineOf(project + "events.c", "}") + 5);
    for (const Source& s : sources) {
        ASSERT_TRUE(GoToStop()) << s.file << "\n" << Debug().toStdString();
        EXPECT_EQ(At().file, s.file) << Debug().toStdString();
        EXPECT_EQ(At().lineIndex + 1, LineOf(project + s.file, "/* mark */")) << s.file;
    }
    EXPECT_TRUE(Debug().contains(">Breakpoint not set: no code at " + project + "events.c:"))
        << Debug().toStdString();
}

}  // namespace
