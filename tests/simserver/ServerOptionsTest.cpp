/*
 * Checks the parts a server is set up from, without opening a line or starting a server. Names,
 * clock words, fault specs and argument lists go in as text, and the tests compare the resulting
 * values or expect a refusal. Device lookup and clock decoding give a result that can be empty,
 * while the two parsers return false on failure and fill in the settings passed to them. Fault
 * settings then go into an injector together with a seed, and it must be told of a command before
 * the reply to that command passes through it.
 */
#include "server/ServerOptions.h"
#include "server/DeviceProfiles.h"
#include "server/FaultInjector.h"
#include "server/PllWord.h"

#include "SimServerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The name is both the text looked up and the row's label, while ideOption is the one spelling the
// lookup must give back, whatever form was asked for.
struct CDeviceCase {
    // The row's name in test output, not a dump of its bytes.
    friend void PrintTo(const CDeviceCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    const char* ideOption;
    int writerIndex;
    size_t registers;
};

class DeviceNames : public testing::TestWithParam<CDeviceCase> {};

// Either naming reaches the same chip: the IDE's option (with or without "-G ") or the writer's.
TEST_P(DeviceNames, MapOntoRegisterListAndWriterProfile)
{
    auto device = Sim::FindDevice(GetParam().name);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->ideOption, GetParam().ideOption);
    EXPECT_EQ(device->writerIndex, GetParam().writerIndex);
    EXPECT_EQ(device->sfrList->size(), GetParam().registers);
}

// Several names may share a chip: "ZENVA2.0" and "-G VA80D590O" both give the latter option,
// writer index 1 and 111 registers. Lower case must match too. The names hold spaces, dots and
// dashes, which GoogleTest does not accept in a test name, hence the conversion.
INSTANTIATE_TEST_SUITE_P(Table, DeviceNames,
                         testing::Values(CDeviceCase{"-G DO80Z520", "-G DO80Z520", 1, 54},
                                         CDeviceCase{"VO80Z510", "-G VO80Z510", 0, 45},
                                         CDeviceCase{"-G PALOMIX10", "-G PALOMIX10", 1, 54},
                                         CDeviceCase{"-G VA80D590O", "-G VA80D590O", 1, 111},
                                         CDeviceCase{"-g di80v590i", "-G DI80V590I", 1, 111},
                                         CDeviceCase{"ZENVA2.0", "-G VA80D590O", 1, 111},
                                         CDeviceCase{"ZENVA1.1", "-G ZENVA11EVA", 0, 74},
                                         CDeviceCase{"-G ZENVA11EVA", "-G ZENVA11EVA", 0, 74},
                                         CDeviceCase{"ZENVA2.1", "-G ZENVA21", 2, 74},
                                         CDeviceCase{"-G ZENVA21", "-G ZENVA21", 2, 74},
                                         CDeviceCase{"FELDAR1.0", "-G FELDAR10", 3, 74},
                                         CDeviceCase{"MANTIVEX10", "-G MANTIVEX10", 4, 74},
                                         CDeviceCase{"orda1.0", "-G ORDA", 5, 74}),
                         [](const auto& info) { return SimTest::RowName(info.param.name); });

TEST(DeviceNames, UnknownNamesAndListDAddresses)
{
    // This is a known option, "-G ZENVA21", short of its last character, so a lookup by prefix
    // would fail here.
    EXPECT_FALSE(Sim::FindDevice("-G ZENVA2"));
    EXPECT_FALSE(Sim::FindDevice(""));
    EXPECT_EQ(Sim::DefaultDevice().ideOption, "-G DO80Z520");
    // The reference outlives the temporary lookup result, so the register list must not be owned
    // by that result.
    const auto& listD = *Sim::FindDevice("ORDA")->sfrList;
    size_t withAddress = 0;
    for (const Sim::CSfrEntry& e : listD) {
        // A negative address marks an entry without one. With 65 counted here, 9 of the device's
        // 74 registers have none.
        withAddress += e.address >= 0;
    }
    EXPECT_EQ(withAddress, 65u);
    EXPECT_EQ(listD.front().name, "P0");
    EXPECT_EQ(listD.back().name, "PC_LOW");
    EXPECT_EQ(listD.back().address, 0x01);
}

TEST(PllWord, DecodesTheClockTableWords)
{
    struct {
        const char* word;
        double mhz;
    } cases[] = {{"0206350487", 7.3728},
                 {"0100E1C5C7", 11.0592},
                 {"04016686D2", 1.0},
                 {"010A2A8312", 30.0},
                 {"0106350482", 12.288}};
    for (const auto& c : cases) {
        auto hz = Sim::PllClockHz(c.word);
        ASSERT_TRUE(hz) << c.word;
        // The tolerance is in MHz, so 1e-6 allows the decoded clock to be 1 Hz off.
        EXPECT_NEAR(*hz / 1e6, c.mhz, 1e-6) << c.word;
    }
    // Near misses of the valid 11.0592 MHz word are among these: one lacks its last digit, one
    // begins with 03 instead of 01, and one has letters that are not hexadecimal.
    for (const char* bad :
         {"", "0100E1C5C", "0300E1C5C7", "01000000C0", "01FFFFFFFF", "01zzE1C5C7"}) {
        EXPECT_FALSE(Sim::PllClockHz(bad)) << bad;
    }
}

TEST(ServerOptions, ParsesEveryOption)
{
    Sim::CServerOptions o;
    std::string error;
    // Mixes both spellings, a value after a space and after "=", and a hexadecimal number: 0x10
    // must arrive as 16. The second --fault must add to the first, so drop and delay survive it.
    ASSERT_TRUE(Sim::ParseServerOptions({"--link", "/tmp/x", "--baud=57600", "--log", "l.txt",
                                         "--uart", "/tmp/u", "--device", "ZENVA2.1", "--isp-status",
                                         "2", "--erase-ms", "0x10", "--fault", "drop=0.5,delay=3",
                                         "--fault=silence=7", "--seed", "42", "--stop-on-eof"},
                                        o, error))
        << error;
    EXPECT_EQ(o.linkPath, "/tmp/x");
    EXPECT_EQ(o.baud, 57600);
    EXPECT_EQ(o.logPath, "l.txt");
    EXPECT_EQ(o.uartPath, "/tmp/u");
    EXPECT_EQ(o.device.ideOption, "-G ZENVA21");
    EXPECT_EQ(o.writerStatus, 2);
    EXPECT_EQ(o.eraseMs, 16);
    EXPECT_EQ(o.faults.drop, 0.5);
    EXPECT_EQ(o.faults.delayMs, 3);
    EXPECT_EQ(o.faults.silenceAfter, 7);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_TRUE(o.stopOnEof);
    Sim::CServerOptions plain;
    ASSERT_TRUE(Sim::ParseServerOptions({"--link", "/tmp/x"}, plain, error)) << error;
    EXPECT_FALSE(plain.stopOnEof);
}

TEST(ServerOptions, RefusesBadCommandLines)
{
    // Most rows break a single rule: a link and a tty together, a missing or out-of-range value,
    // an unknown fault, or a value given to a plain switch. The --uart rows reuse the path already
    // given to --link or --tty.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--link", "a", "--tty", "b"},
        {"--link"},
        {"--link", "a", "--baud", "12345"},
        {"--link", "a", "--device", "Z80"},
        {"--link", "a", "--isp-status", "5"},
        {"--link", "a", "--erase-ms", "-1"},
        {"--link", "a", "--fault", "drop=2"},
        {"--link", "a", "--fault", "flood=1"},
        {"--link", "a", "--fault", "silence"},
        {"--link", "a", "--seed", "x"},
        {"--link", "a", "--exec"},
        {"--link", "a", "--uart", "a"},
        {"--tty", "a", "--uart=a"},
        {"--link", "a", "--stop-on-eof=1"},
    };
    for (const auto& args : bad) {
        // Fresh for each row, so an error text left by an earlier row cannot satisfy the check
        // below.
        Sim::CServerOptions o;
        std::string error;
        EXPECT_FALSE(Sim::ParseServerOptions(args, o, error)) << (args.empty() ? "" : args.back());
        EXPECT_FALSE(error.empty());
    }
}

TEST(FaultInjector, SameSeedSameFaults)
{
    Sim::CFaultSettings settings;
    std::string error;
    ASSERT_TRUE(Sim::ParseFaultSpec("drop=0.3,corrupt=0.05,garbage=0.2", settings, error));
    // Each run builds its own injector, so its random sequence starts from the seed and not from
    // where the previous run stopped.
    auto run = [&](uint64_t seed) {
        Sim::CFaultInjector faults(settings, seed);
        std::string all;
        std::string note;
        for (int i = 0; i < 200; ++i) {
            // The bar ends every reply, so a dropped one, which comes back empty, leaves two bars
            // in a row.
            all += faults.Apply("+$0123456789ABCDEF#00", note) + "|";
        }
        return all;
    };
    std::string first = run(7);
    EXPECT_EQ(first, run(7));
    EXPECT_NE(first, run(8));
    // Roughly the asked share of replies is lost.
    size_t lost = 0;
    // Searching on from pos + 1 lets matches overlap: "|||" counts as two lost replies. At
    // drop=0.3 about 60 of 200 are expected, and the wide bounds leave room for chance.
    for (size_t pos = first.find("||"); pos != std::string::npos; pos = first.find("||", pos + 1)) {
        ++lost;
    }
    EXPECT_GT(lost, 20u);
    EXPECT_LT(lost, 100u);
}

TEST(FaultInjector, SilenceAndDisconnectCountCommands)
{
    Sim::CFaultSettings settings;
    std::string error;
    ASSERT_TRUE(Sim::ParseFaultSpec("silence=2,disconnect=3", settings, error));
    Sim::CFaultInjector faults(settings, 1);
    std::string note;
    std::vector<std::string> sent;
    // The two limits count differently: silence=2 still answers commands 1 and 2 and mutes from
    // the third, while disconnect=3 already holds at the third (i = 2) and stays set for the
    // fourth.
    for (int i = 0; i < 4; ++i) {
        faults.NoteCommand();
        sent.push_back(faults.Apply("+$OK#9A", note));
        EXPECT_EQ(faults.ShouldDisconnect(), i >= 2);
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"+$OK#9A", "+$OK#9A", "", ""}));
}

}  // namespace
