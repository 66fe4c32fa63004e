#include "TestPipe.h"
#include "host/CWakeableReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <pthread.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using EStatus = CWakeableReader::EStatus;

bool WriteText(int fd, const QByteArray& text)
{
    return ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
}

// Waits for a Read running on another thread. When it is still blocked after a generous while,
// the pipe's writer is closed so the thread ends and the test fails instead of hanging.
CWakeableReader::SRead Finish(std::future<CWakeableReader::SRead>&& pending, CTestPipe& pipe)
{
    if (pending.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "the read is still blocked";
        pipe.CloseWriteEnd();
    }
    return pending.get();
}

TEST(WakeableReader, ReadsBytesInOrderAndEndsOnlyAfterTheLastOnes)
{
    CTestPipe pipe;
    ASSERT_TRUE(pipe.Ok());
    CWakeableReader reader(pipe.ReadEnd());
    ASSERT_TRUE(WriteText(pipe.WriteEnd(), "Content-Length: 2\r\n\r\n{}"));
    ASSERT_TRUE(WriteText(pipe.WriteEnd(), "tail"));
    pipe.CloseWriteEnd();

    QByteArray all;
    CWakeableReader::SRead got;
    int reads = 0;
    while ((got = reader.Read(8)).status == EStatus::Data) {
        EXPECT_LE(got.bytes.size(), 8);
        EXPECT_FALSE(got.bytes.isEmpty());
        all += got.bytes;
        ++reads;
    }
    EXPECT_EQ(got.status, EStatus::End);
    EXPECT_EQ(all, "Content-Length: 2\r\n\r\n{}tail");
    EXPECT_GE(reads, 4);
    EXPECT_EQ(reader.Read().status, EStatus::End) << "the end lasts";
}

TEST(WakeableReader, WakeReleasesABlockedReadAndWinsOverWaitingBytesAfterwards)
{
    CTestPipe pipe;
    ASSERT_TRUE(pipe.Ok());
    CWakeableReader reader(pipe.ReadEnd());
    std::promise<void> started;
    auto pending = std::async(std::launch::async, [&] {
        started.set_value();
        return reader.Read();
    });
    started.get_future().wait();
    std::this_thread::sleep_for(50ms);  // let the thread reach its wait
    reader.Wake();
    EXPECT_EQ(Finish(std::move(pending), pipe).status, EStatus::Woken);

    // A stopped reader thread must not take one more message from the client.
    ASSERT_TRUE(WriteText(pipe.WriteEnd(), "late"));
    EXPECT_EQ(reader.Read().status, EStatus::Woken);
}

std::atomic<int> g_usr1Count{0};

void CountUsr1(int)
{
    ++g_usr1Count;
}

TEST(WakeableReader, ASignalDuringTheWaitIsNotTheEndOfInput)
{
    // Without SA_RESTART the wait comes back with EINTR on every signal.
    struct sigaction action {};
    struct sigaction old {};
    action.sa_handler = CountUsr1;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
    g_usr1Count = 0;

    CTestPipe pipe;
    ASSERT_TRUE(pipe.Ok());
    CWakeableReader reader(pipe.ReadEnd());
    std::promise<pthread_t> started;
    std::promise<CWakeableReader::SRead> result;
    auto pending = result.get_future();
    std::promise<void> mayExit;  // the thread stays alive for every signal, even after a fault
    std::thread thread([&] {
        started.set_value(pthread_self());
        result.set_value(reader.Read());
        mayExit.get_future().wait();
    });
    const pthread_t readerThread = started.get_future().get();
    // One signal at a time: two sent before the first is handled would merge into one.
    for (int i = 0; i < 25; ++i) {
        pthread_kill(readerThread, SIGUSR1);
        for (int wait = 0; wait < 5000 && g_usr1Count.load() <= i; ++wait) {
            std::this_thread::sleep_for(1ms);
        }
    }
    EXPECT_TRUE(WriteText(pipe.WriteEnd(), "x"));
    const CWakeableReader::SRead got = Finish(std::move(pending), pipe);
    mayExit.set_value();
    thread.join();
    sigaction(SIGUSR1, &old, nullptr);

    EXPECT_EQ(g_usr1Count.load(), 25);
    EXPECT_EQ(got.status, EStatus::Data);
    EXPECT_EQ(got.bytes, "x");
}

}  // namespace
