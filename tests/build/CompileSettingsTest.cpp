// A Build after a changed compiler option, device or compiler style compiles every source again;
// unchanged settings keep the objects. Real builds with the installation's tools.
#include "BuildTestSupport.h"

#include <QFile>

namespace {

class CompileSettings : public BuildTest {
protected:
};

TEST_F(CompileSettings, ChangedSettingsCompileEverySourceAgain)
{
    Write("p/main.c", "int twice(int);\nvoid main(void) { twice(3); for (;;) {} }\n");
    Write("p/util.c", "int twice(int x) { return 2 * x; }\n");
    WriteProject("p", "opts", {"main.c", "util.c"});
    Open("p", "opts");
    const QString device = m_settings.m_Device;
    const QString options = m_settings.m_CompilerOption;
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    ASSERT_EQ(m_results, QStringList{"ok"}) << BuildTab().toStdString();

    const struct {
        const char* name;
        const char* device;   // empty: the workspace's
        const char* options;  // added to the workspace's compiler options
        bool compiles;
    } rows[] = {
        {"unchanged", "", "", false},
        {"device", "-G VO80Z510", "", true},
        {"device kept", "-G VO80Z510", "", false},
        {"compiler option", "-G VO80Z510", " --opt-code-size", true},
        {"compiler option kept", "-G VO80Z510", " --opt-code-size", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_settings.m_Device = *row.device != 0 ? QString::fromUtf8(row.device) : device;
        m_settings.m_CompilerOption = options + QString::fromUtf8(row.options);
        const QByteArray objectBefore = Bytes("p/util.rel");
        SetAge(Path("p/util.rel"), 5);  // objects stay newer than their sources
        SetAge(Path("p/main.rel"), 5);
        SetAge(Path("p/main.c"), 60);
        SetAge(Path("p/util.c"), 60);
        m_results.clear();
        m_build.Build();
        ASSERT_TRUE(WaitForBuild());
        EXPECT_EQ(m_results, QStringList{"ok"}) << BuildTab().toStdString();
        const QString tab = BuildTab();
        EXPECT_EQ(tab.contains("Skipping ... main.c"), !row.compiles) << tab.toStdString();
        EXPECT_EQ(tab.contains("Skipping ... util.c"), !row.compiles) << tab.toStdString();
        EXPECT_EQ(tab.contains("-c " + m_settings.m_Device + " util.c"), row.compiles)
            << tab.toStdString();
        EXPECT_FALSE(Bytes("p/util.rel").isEmpty());
        if (!row.compiles) {
            EXPECT_EQ(Bytes("p/util.rel"), objectBefore);
        }
    }
}

}  // namespace

namespace {

// The compiler's list of the headers a source includes: a changed header compiles the sources
// that include it, and only those; a deleted one compiles them too (the build then reports it).
TEST_F(CompileSettings, AChangedHeaderCompilesTheSourcesThatIncludeIt)
{
    Write("p/inc/limit.h", "#define LIMIT 3\n");
    Write("p/main.c", "#include \"inc/limit.h\"\nint twice(int);\n"
                      "void main(void) { twice(LIMIT); for (;;) {} }\n");
    Write("p/util.c", "int twice(int x) { return 2 * x; }\n");
    WriteProject("p", "deps", {"main.c", "util.c"});
    Open("p", "deps");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    ASSERT_EQ(m_results, QStringList{"ok"}) << BuildTab().toStdString();
    ASSERT_TRUE(Bytes("p/main.d").contains("inc/limit.h")) << Bytes("p/main.d").toStdString();

    const QByteArray hexBefore = Bytes("p/deps.hex");
    for (const char* file : {"p/main.c", "p/util.c"}) {
        SetAge(Path(file), 120);  // the sources older than their objects
    }
    for (const char* file : {"p/main.rel", "p/util.rel"}) {
        SetAge(Path(file), 60);
    }
    Write("p/inc/limit.h", "#define LIMIT 7\n");
    m_results.clear();
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    EXPECT_EQ(m_results, QStringList{"ok"}) << BuildTab().toStdString();
    EXPECT_FALSE(BuildTab().contains("Skipping ... main.c")) << BuildTab().toStdString();
    EXPECT_TRUE(BuildTab().contains("Skipping ... util.c")) << BuildTab().toStdString();
    // The new constant is in the program: the image changed.
    EXPECT_NE(Bytes("p/deps.hex"), hexBefore);

    // Nothing changed since: both objects are kept.
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    EXPECT_TRUE(BuildTab().contains("Skipping ... main.c")) << BuildTab().toStdString();
}

}  // namespace
