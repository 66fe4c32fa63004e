/*
 * Runs small system programs through CChildProcess and checks what comes back. Collect gathers the
 * output that Run hands to its callback and passes on the ChildOutcome, whose kind tells a
 * finished run from a missing program or a cancelled one. Each test makes its own child object and
 * temporary working directory. Cancel is called from a second thread, since Run keeps the calling
 * thread until the program is done.
 */
#include "TestEnvironment.h"
#include "host/CChildProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

namespace {

using Host::ChildOutcome;

// A caller that only needs the text can leave outcome null.
QString Collect(Host::CChildProcess& child, const QString& program, const QStringList& args,
                const QString& dir, ChildOutcome* outcome = nullptr)
{
    // The callback appends here by reference, so the pieces add up in the order they arrive.
    QString out;
    const ChildOutcome o = child.Run(program, args, dir, [&](const QString& t) { out += t; });
    if (outcome != nullptr) {
        *outcome = o;
    }
    return out;
}

TEST(ChildProcess, ArgumentsReachTheProgramAsDataWithoutAShell)
{
    QTemporaryDir dir;
    // printf reuses its format for each further argument, so these seven words must give seven
    // bracketed lines. A shell would split, expand or run them instead, and the touch would leave
    // a file in the working directory.
    const QStringList words{"a b", "$(touch pwned)", "x;touch pwned", "y&z|w", "q\"uote", "`id`",
                            "*"};
    Host::CChildProcess child;
    ChildOutcome outcome;
    const QString out =
        Collect(child, "/usr/bin/printf", QStringList{"[%s]\\n"} + words, dir.path(), &outcome);
    EXPECT_EQ(outcome.kind, ChildOutcome::Kind::Finished);
    EXPECT_EQ(outcome.exitCode, 0);
    QString expected;
    for (const QString& w : words) {
        expected += "[" + w + "]\n";
    }
    EXPECT_EQ(out, expected);
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
}

TEST(ChildProcess, OutputOfBothStreamsArrivesAndTheExitCodeIsKept)
{
    QTemporaryDir dir;
    Host::CChildProcess child;
    ChildOutcome outcome;
    const QString out =
        Collect(child, "/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}, dir.path(), &outcome);
    // Only presence is checked, since the order in which the two streams arrive is not fixed.
    EXPECT_TRUE(out.contains("out\n"));
    EXPECT_TRUE(out.contains("err\n"));
    EXPECT_EQ(outcome.kind, ChildOutcome::Kind::Finished);
    EXPECT_EQ(outcome.exitCode, 3);
}

TEST(ChildProcess, RunsInTheGivenWorkingDirectory)
{
    QTemporaryDir dir;
    Host::CChildProcess child;
    // The temporary path may lead through a symbolic link, while pwd may print the resolved one,
    // so the canonical path is compared.
    EXPECT_EQ(Collect(child, "/bin/pwd", {}, dir.path()).trimmed(),
              QDir(dir.path()).canonicalPath());
}

TEST(ChildProcess, ProgramLookupNeverTakesABareNameFromTheWorkingDirectory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(KorvanTest::WriteFile(dir.filePath("tool"), "#!/bin/sh\necho local\n"));
    // The file must be executable, so that the empty result for the bare name comes from the
    // lookup rule and not from missing permission.
    QFile::setPermissions(dir.filePath("tool"), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_TRUE(Host::FindProgram("tool", dir.path()).isEmpty());
    EXPECT_EQ(Host::FindProgram("./tool", dir.path()), dir.filePath("tool"));
    EXPECT_TRUE(Host::FindProgram("sh", dir.path()).endsWith("/sh"));
    EXPECT_TRUE(Host::FindProgram("no-such-program-here", dir.path()).isEmpty());

    Host::CChildProcess child;
    ChildOutcome outcome;
    Collect(child, dir.filePath("missing"), {}, dir.path(), &outcome);
    EXPECT_EQ(outcome.kind, ChildOutcome::Kind::NotFound);
}

TEST(ChildProcess, CancelEndsTheProgramAndWhatItStarted)
{
    QTemporaryDir dir;
    Host::CChildProcess child;
    std::thread canceller([&] {
        // The delay gives the shell time to start both sleeps before the cancel.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        child.Cancel();
    });
    QElapsedTimer timer;
    timer.start();
    ChildOutcome outcome;
    // The grandchild holds the output pipe: the run only ends when it is gone too.
    Collect(child, "/bin/sh", {"-c", "sleep 30 & sleep 30; wait"}, dir.path(), &outcome);
    canceller.join();
    EXPECT_EQ(outcome.kind, ChildOutcome::Kind::Cancelled);
    // Well below the 30 seconds of either sleep, so a run that waited for them fails here.
    EXPECT_LT(timer.elapsed(), 10000);
    // Once cancelled, nothing more starts until Reset.
    Collect(child, "/bin/true", {}, dir.path(), &outcome);
    EXPECT_EQ(outcome.kind, ChildOutcome::Kind::Cancelled);
    child.Reset();
    Collect(child, "/bin/true", {}, dir.path(), &outcome);
    EXPECT_EQ(outcome.kind, ChildOutcome::Kind::Finished);
}

}  // namespace
