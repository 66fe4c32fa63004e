// What the operations claim against what the chip (read directly from the simulator) holds:
// verify covers every byte a write programmed, a read never takes a reply it could not confirm,
// and the automatic procedure stops at its first failed step.
#include "FlashRig.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace IspTest;

namespace {

bool SendsLock(const CFlashRig& rig)
{
    return !rig.device.WritesStartingWith("$isp_write_if,2710,2000").isEmpty();
}

// A small-page code write reaches into the EEPROM area (up to 0x1FFF on ZENVA2.1): a byte
// there that did not take is a verify failure.
TEST(FlashVerifyTest, CodeWriteIntoTheEepromAreaIsVerifiedThere)
{
    CFlashRig rig;
    const std::uint8_t stray = 0x00;  // an unerased EEPROM byte: programming cannot set its bits
    ASSERT_TRUE(rig.sim.Chip().ProgramEeprom(0x1C25, {&stray, 1}) == Sim::EFlashResult::Ok);
    ASSERT_TRUE(rig.Begin());
    for (int a = 0x1BF0; a <= 0x1C2F; ++a) {
        (*rig.image)[static_cast<std::size_t>(a)] = PatternByte(a);
    }
    rig.endAddress = 0x1C2F;
    EXPECT_TRUE(rig.ops.WriteCode(rig.Job()));
    EXPECT_FALSE(rig.ops.Verify(rig.Job()));
    EXPECT_EQ(rig.ui.Messages(),
              QStringList{QString::asprintf("verify fail at address[0x1c20],buff[0x%x]!=data[0x0]",
                                            PatternByte(0x1C25))});
    EXPECT_EQ(rig.device.WritesStartingWith("$isp_read_eeprom").size(), 2 * 3);

    // On a chip that took every byte the same verify passes, and reads no EEPROM past the image.
    CFlashRig clean;
    ASSERT_TRUE(clean.Begin());
    std::copy_n(rig.image->begin(), 0x10000, clean.image->begin());
    clean.endAddress = rig.endAddress;
    EXPECT_TRUE(clean.ops.WriteCode(clean.Job()));
    EXPECT_TRUE(clean.ops.Verify(clean.Job()));
    EXPECT_EQ(clean.device.WritesStartingWith("$isp_read_eeprom,1c30").size(), 0);
    clean.End();
    EXPECT_EQ(clean.sim.Chip().Peek(0x1C25), PatternByte(0x1C25));
}

// Replies carry no checksum and a corrupted one can still be well formed: a read, or a verify,
// that ends in success must have seen what the chip holds.
TEST(FlashReadTest, CorruptedRepliesNeverPassAsTheChipsBytes)
{
    int readOk = 0;
    int verifyOk = 0;
    constexpr int kSeeds = 40;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        Sim::CFaultSettings faults;
        faults.corrupt = 0.001;
        CFlashRig rig({.device = "ZENVA2.1", .faults = faults, .seed = std::uint64_t(seed)});
        for (int a = 0x1C00; a < 0x2000; ++a) {
            const std::uint8_t b = PatternByte(a);
            ASSERT_TRUE(rig.sim.Chip().ProgramEeprom(a, {&b, 1}) == Sim::EFlashResult::Ok);
            (*rig.image)[static_cast<std::size_t>(a)] = b;
        }
        ASSERT_TRUE(rig.Begin());
        ProgramImage read;
        ClearImage(read);
        CFlashJob job = rig.Job(true);
        job.image = &read;
        if (rig.ops.Read(job)) {
            ++readOk;
            EXPECT_TRUE(std::equal(read.begin() + 0x1C00, read.begin() + 0x2000,
                                   rig.image->begin() + 0x1C00))
                << "seed " << seed;
        }
        // The chip matches the image except for one byte a verify must not pass over.
        (*rig.image)[0x1E07] ^= 0x01;
        if (rig.ops.Verify(rig.Job(true))) {
            ++verifyOk;
            ADD_FAILURE() << "verify passed over a wrong byte, seed " << seed;
        }
    }
    // Most runs get through the faults, or the trial shows nothing.
    EXPECT_GT(readOk, kSeeds / 2);
    EXPECT_EQ(verifyOk, 0);
}

TEST(FlashAutoTest, BlankCheckFailureEndsTheProcedureBeforeTheWrite)
{
    CFlashRig rig({.device = "ZENVA2.1", .writerStatus = 2});
    const std::uint8_t stray = 0x00;
    ASSERT_TRUE(rig.sim.Chip().Program(0x0400, {&stray, 1}) == Sim::EFlashResult::Ok);
    ASSERT_TRUE(rig.Begin());
    for (int a = 0; a < 0x100; ++a) {
        (*rig.image)[static_cast<std::size_t>(a)] = PatternByte(a);
    }
    rig.endAddress = 0xFF;
    CFlashJob job = rig.Job();
    job.switches = {.erase = false, .blank = true, .write = true, .verify = false, .lock = false};
    EXPECT_FALSE(rig.ops.Auto(job));
    EXPECT_EQ(rig.ui.Messages(),
              QStringList{"blank fail at address[0x400] response[0x84] data[0x0]."});
    EXPECT_EQ(rig.state.StatusText(), FlashThread::kAutoFail);
    EXPECT_TRUE(rig.device.WritesStartingWith("+$pf").isEmpty());
    rig.End();
    EXPECT_EQ(rig.sim.Chip().Peek(0x00), 0xFF);
}

// A chip whose verify failed is not locked: it stays open to be erased and written again.
TEST(FlashAutoTest, FailedVerifyNeverLocksTheChip)
{
    CFlashRig rig({.device = "ZENVA2.1", .writerStatus = 2});
    const std::uint8_t stray = 0x00;
    ASSERT_TRUE(rig.sim.Chip().Program(0x0105, {&stray, 1}) == Sim::EFlashResult::Ok);
    const std::uint8_t lockBefore = rig.sim.Chip().LockByte();
    ASSERT_TRUE(rig.Begin());
    for (int a = 0; a < 0x100; ++a) {
        (*rig.image)[static_cast<std::size_t>(a)] = PatternByte(a);
    }
    rig.endAddress = 0xFF;
    CFlashJob job = rig.Job();
    job.switches = {.erase = false, .blank = false, .write = true, .verify = true, .lock = true};
    job.lockLevel = 2;
    EXPECT_FALSE(rig.ops.Auto(job));
    EXPECT_EQ(rig.ui.Messages(), QStringList{"verify fail at address[0x100],buff[0xff]!=data[0x0]"});
    EXPECT_EQ(rig.state.StatusText(), FlashThread::kAutoFail);
    EXPECT_FALSE(SendsLock(rig));
    rig.End();
    EXPECT_EQ(rig.sim.Chip().LockByte(), lockBefore);
}

}  // namespace
