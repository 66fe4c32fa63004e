// The serving mode as main() runs it: what it refuses before it serves, the links it leaves
// alone, and how the stop signals end it.

#include "server/RunServer.h"
#include "TermiosClient.h"
#include "UnprivilegedThread.h"
#include "server/SerialLine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <ostream>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class CTempDir {
public:
    CTempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "simserverXXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            m_path = pattern;
        }
    }
    ~CTempDir()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Whatever is at path, without following a link: "" when nothing, "-> target" for a link.
std::string WhatIsAt(const std::string& path)
{
    std::error_code ec;
    fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status)) {
        return "";
    }
    if (fs::is_symlink(status)) {
        return "-> " + fs::read_symlink(path, ec).string();
    }
    return fs::is_fifo(status) ? "fifo" : fs::is_regular_file(status) ? "file" : "other";
}

// While alive, SIGTERM that reaches no server does no harm.
class CHarmlessSigterm {
public:
    CHarmlessSigterm()
    {
        struct sigaction ignore {};
        ignore.sa_handler = [](int) {};
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGTERM, &ignore, &m_old);
    }
    ~CHarmlessSigterm() { sigaction(SIGTERM, &m_old, nullptr); }

private:
    struct sigaction m_old {};
};

struct CRun {
    int status = -1;
    std::string err;
};

// Runs the serving mode, which should refuse at once. Should it serve or hang instead, it is
// released (a reader for a FIFO log) and stopped, so that the test fails instead of hanging.
CRun RunServing(const std::vector<std::string>& args, const std::string& fifo = "")
{
    CHarmlessSigterm harmless;
    testing::internal::CaptureStderr();
    std::promise<int> done;
    std::future<int> status = done.get_future();
    std::string usageError;
    std::thread thread([&] { done.set_value(Sim::RunServerFromArguments(args, usageError)); });
    if (status.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "still running after 10 s";
        int reader = fifo.empty() ? -1 : ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        while (status.wait_for(50ms) != std::future_status::ready) {
            std::raise(SIGTERM);
        }
        if (reader >= 0) {
            ::close(reader);
        }
    }
    thread.join();
    return {status.get(), testing::internal::GetCapturedStderr()};
}

struct CRefusalCase {
    const char* name;
    std::function<std::vector<std::string>(const CTempDir&)> prepare;  // the arguments
    std::string message;       // in the error line, after "rariro-sim: "
    std::string linkAfterRun;  // what is at "link" once the run has ended
};

void PrintTo(const CRefusalCase& row, std::ostream* os)
{
    *os << row.name;
}

class ServingRefused : public testing::TestWithParam<CRefusalCase> {};

TEST_P(ServingRefused, SaysWhyAndLeavesWhatWasThere)
{
    CTempDir dir;
    const std::vector<std::string> args = GetParam().prepare(dir);
    std::string fifo = WhatIsAt(dir / "log") == "fifo" ? dir / "log" : "";
    CRun run = RunServing(args, fifo);
    EXPECT_EQ(run.status, 1);
    std::string message = GetParam().message;
    for (size_t at; (at = message.find("DIR")) != std::string::npos;) {
        message.replace(at, 3, dir.Path());
    }
    EXPECT_NE(run.err.find("rariro-sim: " + message), std::string::npos) << run.err;
    std::string expected = GetParam().linkAfterRun;
    if (expected.starts_with("-> ")) {
        expected = "-> " + dir / expected.substr(3);
    }
    EXPECT_EQ(WhatIsAt(dir / "link"), expected);
    EXPECT_EQ(WhatIsAt(dir / "uart"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Setup, ServingRefused,
    testing::Values(
        // Opened before the link, and without waiting for a reader.
        CRefusalCase{"LogIsAFifo",
                     [](const CTempDir& d) {
                         ::mkfifo((d / "log").c_str(), 0600);
                         return std::vector<std::string>{"--link", d / "link", "--log", d / "log"};
                     },
                     "cannot open the log DIR/log: it is a FIFO or socket", ""},
        CRefusalCase{
            "LogInAMissingDirectory",
            [](const CTempDir& d) {
                return std::vector<std::string>{"--link", d / "link", "--log", d / "none/log"};
            },
            "cannot open the log DIR/none/log: No such file or directory", ""},
        // Another running server's link is neither taken over nor deleted.
        CRefusalCase{"LinkOfAnotherServer",
                     [](const CTempDir& d) {
                         std::ofstream(d / "other-pty");
                         fs::create_symlink(d / "other-pty", d / "link");
                         return std::vector<std::string>{"--link", d / "link"};
                     },
                     "cannot create the link DIR/link: it exists (-> DIR/other-pty)",
                     "-> other-pty"},
        CRefusalCase{"UartOnALinkOfAnotherServer",
                     [](const CTempDir& d) {
                         std::ofstream(d / "other-pty");
                         fs::create_symlink(d / "other-pty", d / "uart-of-other");
                         return std::vector<std::string>{"--link", d / "link", "--uart",
                                                         d / "uart-of-other"};
                     },
                     "cannot create the link DIR/uart-of-other: it exists", ""},
        CRefusalCase{"LinkIsAFile",
                     [](const CTempDir& d) {
                         std::ofstream(d / "link");
                         return std::vector<std::string>{"--link", d / "link"};
                     },
                     "cannot create the link DIR/link: it exists and is not a symbolic link",
                     "file"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CLinkCase {
    const char* name;
    // What is at the path before; "pty-gone" a link into the pseudo-terminal directory to a
    // device that no longer exists (a server that was killed), "pty-live" one to a device
    // that does.
    const char* before;
    bool created;
};

void PrintTo(const CLinkCase& row, std::ostream* os)
{
    *os << row.name;
}

class DeviceLink : public testing::TestWithParam<CLinkCase> {};

TEST_P(DeviceLink, ReplacesOnlyTheLeftoverOfAKilledServer)
{
    CTempDir dir;
    Sim::CPtyPair ours, other;
    std::string error;
    ASSERT_TRUE(ours.Open(error) && other.Open(error)) << error;
    const std::string path = dir / "link";
    const std::string before = GetParam().before;
    if (before == "file") {
        std::ofstream(path.c_str());
    } else if (before == "pty-gone") {
        fs::create_symlink(ours.DevicePath() + "999999", path);
    } else if (before == "pty-live") {
        fs::create_symlink(other.DevicePath(), path);
    } else if (before == "elsewhere-gone") {
        fs::create_symlink(dir / "missing", path);
    }
    const std::string was = WhatIsAt(path);
    {
        Sim::CDeviceLink link;
        EXPECT_EQ(link.Create(path, ours.DevicePath(), error), GetParam().created) << error;
        EXPECT_EQ(WhatIsAt(path), GetParam().created ? "-> " + ours.DevicePath() : was);
    }
    // Gone at the end when it was ours, else untouched.
    EXPECT_EQ(WhatIsAt(path), GetParam().created ? "" : was);
}

INSTANTIATE_TEST_SUITE_P(Table, DeviceLink,
                         testing::Values(CLinkCase{"NothingThere", "", true},
                                         CLinkCase{"LeftoverOfAKilledServer", "pty-gone", true},
                                         CLinkCase{"LinkOfARunningServer", "pty-live", false},
                                         CLinkCase{"DanglingLinkElsewhere", "elsewhere-gone",
                                                   false},
                                         CLinkCase{"RegularFile", "file", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The link appears, the line serves, SIGTERM ends it and the link is gone again.
TEST(ServingSignals, SigtermEndsTheServingAndRemovesTheLink)
{
    CTempDir dir;
    const std::string link = dir / "rariro";
    int status = -1;
    std::string usageError;
    std::thread thread([&] {
        status = Sim::RunServerFromArguments({"--link", link, "--device", "ZENVA2.1"}, usageError);
    });
    for (int i = 0; i < 200 && ::access(link.c_str(), F_OK) != 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    {
        SimTest::CTermiosClient pc(link);
        EXPECT_TRUE(pc.IsOpen());
        EXPECT_EQ(pc.Ask("$GD#O@"), "$82#OK");
    }
    std::raise(SIGTERM);
    thread.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(WhatIsAt(link), "");
}

// Opens path as an ordinary user (root is never refused by the exclusive mode), trying again
// for a while when the line is busy: 0 once open, else the errno of the last try or -1 when
// the user could not be taken on.
int OpenAsOrdinaryUser(const std::string& path, std::chrono::milliseconds patience)
{
    int error = -1;
    const std::string failed = KorvanTest::RunUnprivileged([&] {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                error = 0;
                return;
            }
            error = errno;
            if (error != EBUSY || std::chrono::steady_clock::now() >= deadline) {
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
    });
    EXPECT_EQ(failed, "");
    return error;
}

// A client that dies in the exclusive mode never clears it; the server must, as a real port
// forgets it on its last close. A client still connected keeps it.
TEST(ServingLine, AClientKilledInExclusiveModeLeavesTheLineFreeForTheNext)
{
    if (geteuid() == 0 && getpwnam("nobody") == nullptr) {
        GTEST_SKIP() << "root, and there is no user nobody to open the line as";
    }
    CHarmlessSigterm harmless;
    CTempDir dir;
    const std::string link = dir / "rariro";
    std::string usageError;
    std::thread thread([&] { Sim::RunServerFromArguments({"--link", link}, usageError); });
    // Stops the serving however the test ends, before the thread is destroyed.
    struct CStopAtEnd {
        std::thread& serving;
        ~CStopAtEnd()
        {
            std::raise(SIGTERM);
            serving.join();
        }
    } stopAtEnd{thread};
    for (int i = 0; i < 500 && ::access(link.c_str(), F_OK) != 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    const std::string device = fs::canonical(link).string();
    ASSERT_EQ(::chmod(device.c_str(), 0666), 0) << device;

    const int live = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::ioctl(live, TIOCEXCL), 0);
    EXPECT_EQ(OpenAsOrdinaryUser(device, 0ms), EBUSY) << "a connected client keeps the line";
    ::close(live);  // clears nothing, as a kill does

    const int afterClose = OpenAsOrdinaryUser(device, 5000ms);
    EXPECT_EQ(afterClose, 0) << std::strerror(afterClose);
}

// Signals arriving without pause while servers start, serve and are torn down: each run ends
// at once and cleanly (under ThreadSanitizer this checks that the handler never reaches a
// server being destroyed).
TEST(ServingSignals, SignalsDuringStartAndTeardown)
{
    CHarmlessSigterm harmless;
    CTempDir dir;
    const std::string link = dir / "rariro";
    std::atomic<bool> done{false};
    std::thread signaller([&] {
        while (!done) {
            std::raise(SIGTERM);
            std::this_thread::yield();
        }
    });
    testing::internal::CaptureStdout();
    std::string usageError;
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(Sim::RunServerFromArguments({"--link", link}, usageError), 0);
        EXPECT_EQ(WhatIsAt(link), "");
    }
    testing::internal::GetCapturedStdout();
    done = true;
    signaller.join();
}

}  // namespace
