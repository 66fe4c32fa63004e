// The Simulator port choice: a rariro-sim of the program's own on a private pseudo-terminal, which
// goes when the program goes, however it ends.
#include "TestEnvironment.h"
#include "link/CPortTarget.h"
#include "settings/CSettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gives each test a temporary directory of its own, where the simulator's link and process can be
// found without meeting those of other runs. Tmp() is a subdirectory that the tests create
// themselves.
class PortTargetTest : public testing::Test {
protected:
    PortTargetTest() { QDir().mkpath(m_tmp.path()); }
    QString Tmp() const { return m_tmp.path() + "/t"; }

    // The simulator's link and the programs are found under the build tree's root.
    KorvanTest::ScopedEnv m_root{"KORVAN_ROOT", QByteArray(KORVAN_BIN_DIR "/..")};
    QTemporaryDir m_tmp;
    // Initialised from m_tmp and so declared after it. Being destroyed first, it also puts TMPDIR
    // back before the directory is removed.
    KorvanTest::ScopedEnv m_tmpdir{"TMPDIR", (m_tmp.path() + "/t").toLocal8Bit()};
    CSettingsStore m_settings;
};

TEST_F(PortTargetTest, SimulatorIsStartedForItsDeviceKeptAndStartedAgainForAnother)
{
    QDir().mkpath(Tmp());
    CPortTarget target;
    QString error;
    for (const char* choice : {"Simulator", "simulator", " SIMULATOR "}) {
        EXPECT_TRUE(CPortTarget::IsSimulator(choice)) << choice;
    }
    EXPECT_FALSE(CPortTarget::IsSimulator("/dev/ttyUSB0"));
    // A choice other than the simulator comes back unchanged and starts nothing.
    EXPECT_EQ(target.DevicePath(m_settings, "/dev/ttyUSB0", "-G DO80Z520", &error), "/dev/ttyUSB0");
    EXPECT_FALSE(target.Simulated());

    const auto first = target.DevicePath(m_settings, "Simulator", "-G DO80Z520", &error);
    ASSERT_TRUE(first) << error.toStdString();
    EXPECT_TRUE(first->startsWith(Tmp() + "/")) << first->toStdString();
    EXPECT_TRUE(QFileInfo(*first).isSymLink());
    EXPECT_TRUE(target.Simulated());
    EXPECT_EQ(KorvanTest::SimulatorsUnder(Tmp()).size(), 1);
    // The same device: the same simulator, so a flash update and a session meet one chip.
    EXPECT_EQ(target.DevicePath(m_settings, "simulator", "-G DO80Z520", &error), first);
    // Another device: a simulator for it instead.
    const auto second = target.DevicePath(m_settings, "Simulator", "ZENVA2.1", &error);
    ASSERT_TRUE(second) << error.toStdString();
    // The new link differs, the old one is gone and one process remains, so the first simulator
    // was really replaced and not just left running beside the second.
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFileInfo::exists(*first));
    EXPECT_EQ(target.SimulatedDevice(), "ZENVA2.1");
    EXPECT_EQ(KorvanTest::SimulatorsUnder(Tmp()).size(), 1);

    target.StopSimulator();
    EXPECT_EQ(KorvanTest::SimulatorsUnder(Tmp()), QList<int>{});
    // Stopping has to remove the files as well as the process; the directory is left empty.
    EXPECT_EQ(QDir(Tmp()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
}

TEST_F(PortTargetTest, ASimulatorThatCannotStartSaysWhy)
{
    QDir().mkpath(Tmp());
    CPortTarget target;
    QString error;
    EXPECT_FALSE(target.DevicePath(m_settings, "Simulator", "-G NOSUCHCHIP", &error));
    EXPECT_TRUE(error.startsWith("Simulator: the simulated Rariro52 did not start: ")) << error.toStdString();
    EXPECT_TRUE(error.contains("NOSUCHCHIP")) << error.toStdString();
    EXPECT_FALSE(target.Simulated());

    // Hides the fixture's root until the end of the test. There is no program under this
    // directory, and the error must name the path that was tried.
    const KorvanTest::ScopedEnv elsewhere("KORVAN_ROOT", m_tmp.path().toLocal8Bit());
    EXPECT_FALSE(target.DevicePath(m_settings, "Simulator", "-G DO80Z520", &error));
    EXPECT_TRUE(error.contains(m_tmp.path() + "/bin/rariro-sim")) << error.toStdString();
    EXPECT_EQ(KorvanTest::SimulatorsUnder(Tmp()), QList<int>{});
}

// A program killed outright leaves no simulator: its end closes the simulator's input.
TEST_F(PortTargetTest, TheSimulatorGoesWhenTheProgramIsKilled)
{
    QDir().mkpath(Tmp());
    // Carries the link's path from the child to the parent, as the child's memory is lost when it
    // is killed.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        // Lives in the child alone, so the parent holds nothing that could keep the simulator
        // running or stop it.
        CPortTarget target;
        QString error;
        const auto link = target.DevicePath(m_settings, "Simulator", "-G DO80Z520", &error);
        const QByteArray text = link ? link->toLocal8Bit() : QByteArray();
        (void)!::write(report[1], text.constData(), static_cast<size_t>(text.size()));
        ::close(report[1]);
        ::kill(::getpid(), SIGKILL);  // no destructor, no Stop()
    }
    ::close(report[1]);
    char buffer[512] = {};
    // The parent has closed its own writing end, so a child that sends nothing is seen as an end
    // of file with n of 0. One byte of the zeroed buffer is left over and terminates the path.
    const ssize_t n = ::read(report[0], buffer, sizeof buffer - 1);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_GT(n, 0) << "the child did not start a simulator";
    EXPECT_TRUE(WIFSIGNALED(status));
    // The simulator notices the closed input and exits in its own time after the child is gone, so
    // both its process and its link are polled for.
    EXPECT_TRUE(KorvanTest::WaitUntil([&] { return KorvanTest::SimulatorsUnder(Tmp()).isEmpty(); }))
        << "a simulator outlived the program that started it";
    EXPECT_TRUE(KorvanTest::WaitUntil([&] { return !QFileInfo::exists(QString::fromLocal8Bit(buffer)); }));
}

}  // namespace
