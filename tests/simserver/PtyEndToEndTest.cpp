/*
 * Runs the real serial server in a thread behind a pseudo-terminal and talks to it as a PC program
 * would, through a terminal device. One long test takes a compiled program through debugging,
 * flashing and a second run from flash; the others cover line pacing, injected faults, the stall
 * time-out and the traffic log. Real time passes here, so reads have time-outs and durations are
 * checked from below. The server thread must be stopped and joined before anything it uses goes
 * away.
 */
#include "SimServerTestSupport.h"
#include "TermiosClient.h"
#include "server/SerialServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using SimTest::CTermiosClient;
using SimTest::Frame;

namespace {

const std::string kOk = "+$OK#9A";
const std::string kStop = "+$T00#B4";

// The server on its own thread behind an openpty() pair, as rariro-sim --link runs it.
class CPtyServer {
public:
    // The master ends move into the server, while the pairs stay here to supply the device paths.
    // Failures are noted with EXPECT, because ASSERT returns from its function and cannot be used
    // in a constructor.
    explicit CPtyServer(const Sim::CServerConfig& config, bool withUart = false)
    {
        std::string error;
        EXPECT_TRUE(m_line.Open(error)) << error;
        m_server = std::make_unique<Sim::CSerialServer>(config, std::move(m_line.Master()));
        // The UART has to be attached before the thread starts, since Serve runs concurrently from
        // then on.
        if (withUart) {
            EXPECT_TRUE(m_uart.Open(error)) << error;
            m_server->SetUart(std::move(m_uart.Master()));
        }
        m_thread = std::thread([this] { m_end = m_server->Serve(); });
    }
    // Destroying a std::thread that is still joinable would end the process, so the destructor
    // stops and joins first.
    ~CPtyServer() { Stop(); }

    // May be called repeatedly: later calls find the thread joined and return the same result. If
    // Serve has already ended by itself, the request changes nothing and the join collects its
    // reason.
    Sim::EServeEnd Stop()
    {
        if (m_thread.joinable()) {
            m_server->RequestStop();
            m_thread.join();
        }
        return m_end;
    }
    const std::string& LinePath() const { return m_line.DevicePath(); }
    const std::string& UartPath() const { return m_uart.DevicePath(); }

private:
    Sim::CPtyPair m_line;
    Sim::CPtyPair m_uart;
    std::unique_ptr<Sim::CSerialServer> m_server;
    std::thread m_thread;
    // Written by the server thread and read after the join, so it needs no lock.
    Sim::EServeEnd m_end = Sim::EServeEnd::Stopped;
};

std::string Hex4(int value)
{
    char text[12];
    std::snprintf(text, sizeof text, "%4.4X", unsigned(value));
    return text;
}

// Lower-case twin of Hex4, for the addresses in writer commands.
std::string Hex4Lower(int value)
{
    char text[12];
    std::snprintf(text, sizeof text, "%4.4x", unsigned(value));
    return text;
}

// The SDCC-built program: downloaded with TC, stopped at a breakpoint, inspected, then
// programmed into the chip through the writer role, read back and run from the target ROM.
TEST(PtyEndToEnd, DebugAndProgramAnSdccBuiltProgram)
{
    const auto records = SimTest::ReadIntelHex(SimTest::FixturePath("counter.ihx"));
    const int tick = SimTest::MapAddress(SimTest::FixturePath("counter.map"), "_tick");
    const int mainAddress = SimTest::MapAddress(SimTest::FixturePath("counter.map"), "_main");
    const int counter = SimTest::MapAddress(SimTest::FixturePath("counter.map"), "_counter");
    const int table = SimTest::MapAddress(SimTest::FixturePath("counter.map"), "_table");
    ASSERT_FALSE(records.empty());
    ASSERT_TRUE(tick > 0 && mainAddress > 0 && counter > 0 && table >= 0);

    Sim::CServerConfig config;
    config.session.eraseMs = 0;
    // Declared before the clients, so it is destroyed after them and the line outlives its users.
    CPtyServer server(config, true);
    CTermiosClient pc(server.LinePath());
    CTermiosClient uart(server.UartPath(), 9600);
    ASSERT_TRUE(pc.IsOpen() && uart.IsOpen());

    // Emulator role.
    ASSERT_EQ(pc.Ask(Frame("r")), kOk);
    ASSERT_EQ(pc.Ask(SimTest::DownloadStream('C', records)), kOk);
    ASSERT_EQ(pc.Ask(Frame("hROM,00")), kOk);
    ASSERT_EQ(pc.Ask(Frame("Z0," + Hex4(tick))), kOk);
    ASSERT_EQ(pc.Ask(Frame("I")), kOk);
    ASSERT_EQ(pc.ReadReply(5000), kStop);
    EXPECT_EQ(pc.Ask(Frame("pc")), Frame(Hex4(tick)));
    auto g = pc.Ask(Frame("g"));
    ASSERT_TRUE(g);
    std::string values = g->substr(2, g->size() - 5);
    ASSERT_EQ(values.size(), 54u * 2);
    EXPECT_EQ(values.substr(52 * 2), Hex4(tick));
    EXPECT_EQ(values.substr(13 * 2, 2), "A5");  // P1, written before the loop
    EXPECT_EQ(pc.Ask(Frame("mX," + Hex4(table) + ",0004")), Frame("0104070A"));
    // At the first arrival at tick the counter is still 0; continuing goes once round the loop,
    // and the next stop finds 1.
    EXPECT_EQ(pc.Ask(Frame("mI," + Hex4(counter) + ",0001")), Frame("00"));
    EXPECT_EQ(uart.ReadBytes(1, 2000), "K");
    ASSERT_EQ(pc.Ask(Frame("c")), kOk);
    ASSERT_EQ(pc.ReadReply(5000), kStop);
    EXPECT_EQ(pc.Ask(Frame("mI," + Hex4(counter) + ",0001")), Frame("01"));
    // Cleared here, so the breakpoint has to be set again for the run from flash.
    ASSERT_EQ(pc.Ask(Frame("z0," + Hex4(tick))), kOk);

    // Programmer role: the IDE's flash update for the default device (ZENVA2.0 profile).
    std::vector<uint8_t> image(0x10000, 0xFF);
    int highest = 0;
    for (const auto& r : records) {
        for (size_t i = 0; i < r.data.size(); ++i) {
            image[r.address + i] = r.data[i];
        }
        highest = std::max(highest, int(r.address + r.data.size()) - 1);
    }
    EXPECT_EQ(pc.Ask("$get_status#OK"), "$03#OK");
    EXPECT_EQ(pc.Ask("$set_status,0002#OK"), "$02#OK");
    EXPECT_EQ(pc.Ask("$isp_erase_chip#OK"), "$82#OK");
    // Go to offsets 8 to 15 of the information block, one byte per command. Offset 0, the lock
    // byte, is left out, so the chip stays open for the programming that follows.
    const uint8_t timing[] = {0xC7, 0x00, 0x3F, 0x09, 0x00, 0x7F, 0x38, 0x01};
    for (int i = 0; i < 8; ++i) {
        char command[64];
        std::snprintf(command, sizeof command, "$isp_write_if,00c7,%4.4x,%4.4x#OK", 8 + i,
                      timing[i]);
        ASSERT_EQ(pc.Ask(command), "$88#OK");
    }
    for (int a = 0; a <= highest; a += 240) {
        // The last frame is shorter: with highest at 511 the frames carry 240, 240 and 32 bytes.
        int n = std::min(240, highest - a + 1);
        std::vector<uint8_t> frame(image.begin() + a, image.begin() + a + n);
        ASSERT_EQ(pc.Ask(SimTest::FlashFrame(uint16_t(a), frame)), "$83#OK") << a;
    }
    // Reads whole blocks of 16, so the last one may go past highest; the FF filling of image
    // supplies what is expected there.
    for (int a = 0; a <= highest; a += 16) {
        std::string expected = "$84,";
        for (int k = 0; k < 16; ++k) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%2.2X", image[a + k]);
            expected += pair;
        }
        ASSERT_EQ(pc.Ask("$isp_read_flash," + Hex4Lower(a) + ",0010#OK"), expected + "#OK") << a;
    }

    // The chip's flash runs as the target ROM: the emulator ROM's copy now loops at main for
    // ever, the flash reaches tick.
    ASSERT_EQ(pc.Ask(Frame("MC," + Hex4(mainAddress) + ",0002:80FE")), kOk);
    ASSERT_EQ(pc.Ask(Frame("hROM,03")), kOk);
    ASSERT_EQ(pc.Ask(Frame("Z0," + Hex4(tick))), kOk);
    ASSERT_EQ(pc.Ask(Frame("I")), kOk);
    ASSERT_EQ(pc.ReadReply(5000), kStop);
    EXPECT_EQ(pc.Ask(Frame("pc")), Frame(Hex4(tick)));
    EXPECT_EQ(server.Stop(), Sim::EServeEnd::Stopped);
}

TEST(PtyEndToEnd, PacedLineTakesAtLeastTheWireTime)
{
    Sim::CServerConfig config;
    config.pacedBaud = 57600;
    CPtyServer server(config);
    CTermiosClient pc(server.LinePath());
    const std::string command = Frame("mI,0,2");  // 11 bytes; the reply "+$0000#C0" is 9
    ASSERT_EQ(command.size(), 11u);
    // A byte takes 10 bits on the line with its start and stop bit: 20 bytes at 57600 baud need
    // about 3.5 ms. A pseudo-terminal has no speed of its own, so the delay must come from the
    // server.
    const auto wire = std::chrono::duration<double>(20 * 10.0 / 57600);
    for (int i = 0; i < 5; ++i) {
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(pc.Ask(command), "+$0000#C0");
        EXPECT_GE(std::chrono::steady_clock::now() - start, wire);
    }
}

TEST(PtyEndToEnd, FaultsReachTheLine)
{
    Sim::CServerConfig config;
    std::string error;
    // Counted in commands of either role: two are answered, and the third gets no reply and is
    // followed by the hang-up.
    ASSERT_TRUE(Sim::ParseFaultSpec("silence=2,disconnect=3", config.faults, error)) << error;
    CPtyServer server(config);
    CTermiosClient pc(server.LinePath());
    EXPECT_EQ(pc.Ask(Frame("pc")), "+$0000#C0");
    // A frame with a bad checksum is no command: it neither answers nor counts.
    EXPECT_EQ(pc.Ask("+$pc#00", 200), std::nullopt);
    // The second command that counts. Had the bad frame been counted, this one would already meet
    // the silence.
    EXPECT_EQ(pc.Ask("$GD#O@"), "$81#OK");
    EXPECT_EQ(pc.Ask(Frame("pc"), 200), std::nullopt);
    EXPECT_TRUE(pc.WaitHangUp(2000));
    // Serve ended by itself at the hang-up, so Stop reports that reason rather than its own
    // request.
    EXPECT_EQ(server.Stop(), Sim::EServeEnd::Disconnected);
}

// A flash frame cut short: once the line has been quiet past the stall time-out, the next
// command is answered and does not complete (and program) the frame.
TEST(PtyEndToEnd, StalledFlashFrameIsDropped)
{
    Sim::CServerConfig config;
    config.stallTimeout = std::chrono::milliseconds(50);
    CPtyServer server(config);
    CTermiosClient pc(server.LinePath());
    // 15 data bytes announced, 4 sent: "$get_status" would be the 11 missing ones.
    const std::string frame = SimTest::FlashFrame(0x0000, std::vector<uint8_t>(15, 0x00));
    ASSERT_TRUE(pc.Write(frame.substr(0, 12)));
    // Four times the stall time-out, to leave room for scheduling delays.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(pc.Ask("$get_status#OK"), "$03#OK");
    EXPECT_EQ(pc.Ask("$isp_read_flash,0000,0010#OK"), "$84," + std::string(32, 'F') + "#OK");
    // A frame that arrives whole is still programmed.
    EXPECT_EQ(pc.Ask(frame), "$83#OK");
}

TEST(PtyEndToEnd, DroppedRepliesAndTheTrafficLog)
{
    char dir[] = "/tmp/simserverXXXXXX";
    // mkdtemp replaces the X characters in the array itself, so dir must be writable and names the
    // new directory afterwards.
    ASSERT_NE(::mkdtemp(dir), nullptr);
    std::string logPath = std::string(dir) + "/traffic.log";
    {
        // Declared before the server that holds a pointer to it, so the log is destroyed last. The
        // inner scope ends before the file is read, when the log object is gone.
        Sim::CTrafficLog log;
        std::string error;
        ASSERT_TRUE(log.Open(logPath, error)) << error;
        Sim::CServerConfig config;
        config.faults.drop = 1.0;
        Sim::CPtyPair pty;
        ASSERT_TRUE(pty.Open(error)) << error;
        Sim::CSerialServer server(config, std::move(pty.Master()), &log);
        std::thread thread([&] { server.Serve(); });
        CTermiosClient pc(pty.DevicePath());
        // EXPECT rather than ASSERT, since an early return here would destroy the running thread
        // unjoined and end the process.
        EXPECT_EQ(pc.Ask(Frame("pc"), 300), std::nullopt);
        server.RequestStop();
        thread.join();
    }
    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    // The request must be logged although its reply was dropped, and the drop has an entry of its
    // own.
    EXPECT_NE(text.str().find("RX    +$pc#D3"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("fault: drop"), std::string::npos) << text.str();
    // The file goes first, because rmdir removes only an empty directory.
    std::remove(logPath.c_str());
    ::rmdir(dir);
}

}  // namespace
