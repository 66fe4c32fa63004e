/*
 * These tests exercise the host's stream helpers against real kernel objects: pipes, a pseudo
 * terminal and the SIGPIPE signal. The write tests hand one end of a CTestPipe to Host::WriteAll
 * and judge what Drain collects, or how the call fails once the read end is closed. Drain ends by
 * itself only when each copy of the write end is closed, so the tests close theirs before
 * draining. Signal dispositions, signal masks and descriptors 1 and 2 belong to the whole process
 * or thread, so a test that changes them puts them back.
 */
#include "host/StandardStreams.h"
#include "TestPipe.h"
#include "host/CSerialPseudoTerminal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <thread>

namespace {

// Everything the pipe delivers until its writers are gone; what came so far when that takes
// longer than a few seconds (a writer left open by mistake).
QByteArray Drain(int fd)
{
    QByteArray all;
    char buffer[65536];
    for (;;) {
        // The five seconds start anew for each chunk, so a slow writer is fine as long as it never
        // pauses that long.
        pollfd in{fd, POLLIN, 0};
        if (::poll(&in, 1, 5000) <= 0) {
            ADD_FAILURE() << "the pipe has a writer left";
            return all;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // Zero is the end of the pipe; a read error ends the collection the same way, with the
        // bytes so far.
        if (n <= 0) {
            return all;
        }
        all.append(buffer, static_cast<qsizetype>(n));
    }
}

TEST(WriteAll, DeliversEveryByteThroughAPipeThatFillsUp)
{
    QByteArray data(1 << 20, Qt::Uninitialized);  // far beyond a pipe's buffer
    for (qsizetype i = 0; i < data.size(); ++i) {
        // i * 7 alone repeats every 256 bytes, which would hide a lost or doubled block; i / 251
        // shifts the pattern. Byte 0 is 0, while byte 256 is 1792 + 1, which is 1 after the cast.
        data[i] = static_cast<char>(i * 7 + i / 251);
    }
    const struct {
        const char* name;
        bool nonBlocking;  // a client may hand over a non-blocking standard output
    } rows[] = {{"blocking", false}, {"non-blocking", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CTestPipe pipe;
        ASSERT_TRUE(pipe.Ok());
        if (row.nonBlocking) {
            ::fcntl(pipe.WriteEnd(), F_SETFL, ::fcntl(pipe.WriteEnd(), F_GETFL) | O_NONBLOCK);
        }
        QByteArray received;
        // The reader has to run before the write starts: with nobody draining, a blocking write of
        // this size would never return.
        std::thread reader([&] { received = Drain(pipe.ReadEnd()); });
        EXPECT_TRUE(Host::WriteAll(pipe.WriteEnd(), data));
        // Closing gives Drain its end of input; only after the join may this thread look at
        // received.
        pipe.CloseWriteEnd();
        reader.join();
        EXPECT_TRUE(received == data) << received.size() << " of " << data.size() << " bytes";
    }
}

// Changed inside a signal handler, hence an atomic and not a plain int.
std::atomic<int> g_pipeSignals{0};

void CountPipeSignal(int)
{
    ++g_pipeSignals;
}

bool PipeSignalIn(const sigset_t& set)
{
    return sigismember(&set, SIGPIPE) == 1;
}

bool PipeSignalPending()
{
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return PipeSignalIn(pending);
}

// A counting handler in place of the default, which would end the test program.
class CPipeSignalCounter {
public:
    CPipeSignalCounter()
    {
        g_pipeSignals = 0;
        struct sigaction action {};
        action.sa_handler = CountPipeSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGPIPE, &action, &m_old);
    }
    ~CPipeSignalCounter() { sigaction(SIGPIPE, &m_old, nullptr); }

private:
    struct sigaction m_old {};
};

TEST(WriteAll, AGoneReaderIsAFailureAndRaisesNoSignal)
{
    const CPipeSignalCounter counter;
    sigset_t maskBefore;
    pthread_sigmask(SIG_SETMASK, nullptr, &maskBefore);
    CTestPipe pipe;
    ASSERT_TRUE(pipe.Ok());
    // Writing to a pipe without a reader fails with EPIPE and raises SIGPIPE in the writing
    // thread.
    pipe.CloseReadEnd();

    EXPECT_FALSE(Host::WriteAll(pipe.WriteEnd(), "Content-Length: 2\r\n\r\n{}"));
    EXPECT_EQ(g_pipeSignals.load(), 0);
    // A signal that was blocked but never consumed would leave the counter at 0 and show up here.
    EXPECT_FALSE(PipeSignalPending());
    sigset_t maskAfter;
    pthread_sigmask(SIG_SETMASK, nullptr, &maskAfter);
    EXPECT_EQ(PipeSignalIn(maskAfter), PipeSignalIn(maskBefore));
}

TEST(WriteAll, ASignalThatWasWaitingBeforeIsLeftToItsOwner)
{
    const CPipeSignalCounter counter;
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t oldMask;
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &oldMask);
    // Sent to this thread while blocked, the signal stays pending and the handler does not run.
    pthread_kill(pthread_self(), SIGPIPE);
    CTestPipe pipe;
    ASSERT_TRUE(pipe.Ok());
    pipe.CloseReadEnd();

    EXPECT_FALSE(Host::WriteAll(pipe.WriteEnd(), "x"));
    EXPECT_TRUE(PipeSignalPending());
    const timespec none{};
    // Takes the pending signal without waiting. Left in place, it would reach the handler as soon
    // as the old mask returns, and the count below would be 1.
    sigtimedwait(&pipeOnly, nullptr, &none);
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    EXPECT_EQ(g_pipeSignals.load(), 0);
}

TEST(ProtocolStdio, StrayPrintsGoToStandardErrorAndFramesToTheFormerStandardOutput)
{
    CTestPipe out;
    CTestPipe err;
    ASSERT_TRUE(out.Ok() && err.Ok());
    // Text still buffered from earlier output would otherwise be flushed into the pipes.
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = ::dup(STDOUT_FILENO);
    const int savedErr = ::dup(STDERR_FILENO);
    ::dup2(out.WriteEnd(), STDOUT_FILENO);
    ::dup2(err.WriteEnd(), STDERR_FILENO);
    // Descriptors 1 and 2 now hold the write ends; these originals would keep Drain waiting until
    // its timeout.
    out.CloseWriteEnd();
    err.CloseWriteEnd();
    bool written = false;
    bool closedOnExec = false;
    {
        const Host::CProtocolStdio stdio;
        closedOnExec = (::fcntl(stdio.Output(), F_GETFD) & FD_CLOEXEC) != 0;
        std::printf("stray print\n");
        std::fflush(stdout);
        written = Host::WriteAll(stdio.Output(), "Content-Length: 2\r\n\r\n{}");
    }
    // Until here nothing may report: the test's own output is in the pipes.
    std::fflush(stdout);
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedErr, STDERR_FILENO);
    ::close(savedOut);
    ::close(savedErr);

    EXPECT_TRUE(written);
    EXPECT_TRUE(closedOnExec) << "a child process would keep the client's pipe open";
    // Ends only once the adapter's copy of the output is closed as well.
    EXPECT_EQ(Drain(out.ReadEnd()), "Content-Length: 2\r\n\r\n{}");
    EXPECT_EQ(Drain(err.ReadEnd()), "stray print\n");
}

TEST(IsTerminal, TellsATerminalFromAPipe)
{
    CSerialPseudoTerminal terminal;
    ASSERT_TRUE(terminal.Open());
    const int terminalFd =
        ::open(terminal.SlavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminalFd, 0);
    std::FILE* onTerminal = ::fdopen(terminalFd, "w");
    CTestPipe pipe;
    ASSERT_TRUE(pipe.Ok());
    // The stream gets its own duplicate, since fclose closes the descriptor and CTestPipe closes
    // its own later.
    std::FILE* onPipe = ::fdopen(::dup(pipe.WriteEnd()), "w");

    EXPECT_TRUE(Host::IsTerminal(onTerminal));
    EXPECT_FALSE(Host::IsTerminal(onPipe));
    EXPECT_FALSE(Host::IsTerminal(nullptr));
    std::fclose(onTerminal);
    std::fclose(onPipe);
}

}  // namespace
