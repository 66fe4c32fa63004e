/*
 * Checks how the host finds its directories, takes stored Windows paths apart, matches names
 * without regard to case and reads file times. Directory tests steer the result through
 * environment variables, which ScopedEnv sets and puts back. The last test covers that guard
 * itself, because the others rely on it to leave no changes behind.
 */
#include "host/Paths.h"
#include "TestEnvironment.h"
#include "host/FileTime.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

TEST(PathsTest, SystemDirectoryFollowsEnvironmentAndIsCreated)
{
    QTemporaryDir tmp;
    // The value has no final slash and names two levels that do not exist yet; the result must end
    // in a slash and both levels must be there.
    KorvanTest::ScopedEnv system("KORVAN_SYSTEM_DIR", (tmp.path() + "/sys/sub").toLocal8Bit());
    KorvanTest::ScopedEnv config("XDG_CONFIG_HOME", tmp.path().toLocal8Bit());
    EXPECT_EQ(Host::SystemDirectory(), tmp.path() + "/sys/sub/");
    EXPECT_TRUE(QFileInfo(tmp.path() + "/sys/sub").isDir());

    // With the variable gone, the directory is taken from XDG_CONFIG_HOME, set above to the
    // temporary path.
    system.Set(std::nullopt);
    EXPECT_EQ(Host::SystemDirectory(), tmp.path() + "/korvan/");
}

TEST(PathsTest, InstallRootFollowsEnvironmentElseAboveProgramDirectory)
{
    KorvanTest::ScopedEnv root("KORVAN_ROOT", "/opt/korvan");
    EXPECT_EQ(Host::InstallRoot(), "/opt/korvan/");
    root.Set(std::nullopt);
    // The test programs live in <build>/tests, so the root is the build directory.
    EXPECT_EQ(Host::InstallRoot(), QDir::cleanPath(QString(KORVAN_BIN_DIR) + "/..") + "/");
}

TEST(PathsTest, WindowsPathPieces)
{
    EXPECT_EQ(Host::ToHostPath("C:\\Work\\Proj\\main.c"), "C:/Work/Proj/main.c");
    EXPECT_TRUE(Host::HasDriveLetter("c:\\x"));
    EXPECT_TRUE(Host::HasDriveLetter("D:/x"));
    EXPECT_FALSE(Host::HasDriveLetter("/home/x"));
    // A drive is exactly one letter before the colon.
    EXPECT_FALSE(Host::HasDriveLetter("ab:c"));
    EXPECT_EQ(Host::FileNameOf("C:\\Work\\Proj\\Main.c"), "Main.c");
    EXPECT_EQ(Host::FileNameOf("/a/b/c.h"), "c.h");
    EXPECT_EQ(Host::FileNameOf("plain.c"), "plain.c");
    // The directory keeps its own backslashes and the final separator, so directory plus file name
    // gives the stored path again.
    EXPECT_EQ(Host::DirectoryOf("C:\\Work\\Proj\\Main.c"), "C:\\Work\\Proj\\");
    EXPECT_EQ(Host::DirectoryOf("plain.c"), "");
    EXPECT_EQ(Host::WithTrailingSeparator("/a"), "/a/");
    EXPECT_EQ(Host::WithTrailingSeparator("/a/"), "/a/");
}

TEST(PathsTest, ResolvesStoredNameByCaseInsensitiveMatch)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(KorvanTest::WriteFile(tmp.path() + "/Proj/Src/Main.c", "x"));
    const QString base = tmp.path();
    EXPECT_EQ(Host::ResolveCaseInsensitive(base + "/proj/src/main.C"), base + "/Proj/Src/Main.c");
    EXPECT_EQ(Host::ResolveCaseInsensitive(base + "/Proj/Src/Main.c"), base + "/Proj/Src/Main.c");
    // Without a full match the path comes back exactly as given: even "proj", which would match
    // "Proj" alone, keeps its case.
    EXPECT_EQ(Host::ResolveCaseInsensitive(base + "/proj/none.c"), base + "/proj/none.c");
}

TEST(PathsTest, ModificationTimeHasSubSecondResolution)
{
    QTemporaryDir tmp;
    const QString a = tmp.path() + "/a", b = tmp.path() + "/b";
    EXPECT_FALSE(Host::FileModificationTime(a).has_value());
    ASSERT_TRUE(KorvanTest::WriteFile(a, "1"));
    // The two writes fall 20 ms apart, usually within the same second, so times cut to whole
    // seconds would compare equal.
    QThread::msleep(20);
    ASSERT_TRUE(KorvanTest::WriteFile(b, "2"));
    ASSERT_TRUE(Host::FileModificationTime(a) && Host::FileModificationTime(b));
    EXPECT_LT(*Host::FileModificationTime(a), *Host::FileModificationTime(b));
}

// The environment guard of the tests: what a test changes is back when it ends, even on a failed
// assertion that leaves the test early.
void ChangeTwoVariablesThenFail()
{
    KorvanTest::ScopedEnv set("KORVAN_GUARD_SET", "changed");
    KorvanTest::ScopedEnv unset("KORVAN_GUARD_UNSET", "now set");
    set.Set(std::nullopt);
    // A failed ASSERT returns from the function at once, so only the guards' destructors can
    // restore the variables.
    ASSERT_TRUE(false) << "leaving early";
}

TEST(ScopedEnvTest, RestoresSetAndUnsetVariablesAfterAFailedAssertion)
{
    qputenv("KORVAN_GUARD_SET", "original");
    qunsetenv("KORVAN_GUARD_UNSET");
    // The macro takes the expected failure as a pass. Its statement cannot use the test's local
    // variables, which is why the failing code is a function of its own.
    EXPECT_FATAL_FAILURE(ChangeTwoVariablesThenFail(), "leaving early");
    EXPECT_EQ(qgetenv("KORVAN_GUARD_SET"), "original");
    EXPECT_FALSE(qEnvironmentVariableIsSet("KORVAN_GUARD_UNSET"));
    qunsetenv("KORVAN_GUARD_SET");
}

}  // namespace
