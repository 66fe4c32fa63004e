// The cases at the edges of the programming operations, each against the simulator.
#include "FlashRig.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace IspTest;

namespace {

// Builds the eight bytes that open a programming frame: four marker characters, then address and
// count, high byte first. Address 0xF780 with count 0x80 ends in F7 80 00 80. The casts keep 16
// bits of each value.
QByteArray FrameHeader(int address, int count)
{
    const char bytes[] = {'+',
                          '$',
                          'p',
                          'f',
                          static_cast<char>(address >> 8),
                          static_cast<char>(address & 0xFF),
                          static_cast<char>(count >> 8),
                          static_cast<char>(count & 0xFF)};
    // The length is passed because the array has no terminator and may hold zero bytes: address 0
    // with count 32 ends in 00 00 00 20.
    return QByteArray(bytes, 8);
}

QList<QByteArray> FrameHeaders(const CRecordingSerialDevice& device)
{
    QList<QByteArray> headers;
    for (const QByteArray& w : device.WritesStartingWith("+$pf")) {
        headers.append(w.left(8));
    }
    return headers;
}

TEST(FlashWriteTest, AllErasedImageSendsNoFrameAndLeavesTheChipBlank)
{
    CFlashRig rig;
    ASSERT_TRUE(rig.Begin());
    // The end address is inclusive, so 0x1BFF asks for the first 0x1C00 bytes, up to the start of
    // the EEPROM.
    rig.endAddress = 0x1BFF;
    EXPECT_TRUE(rig.ops.Write(rig.Job()));
    EXPECT_EQ(rig.state.StatusText(), "Write code success !");
    EXPECT_TRUE(rig.device.WritesStartingWith("+$pf").isEmpty());
    EXPECT_EQ(rig.device.WritesStartingWith("$isp_write_if").size(), 3);  // the timing block
    rig.End();
    const auto code = rig.sim.Chip().Contents().first(0x1C00);
    EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

// The 32 bytes from 0xF7F0 to 0xF80F straddle the EEPROM start at 0xF800. The 16 below it go out
// in one frame, the 16 from there on as single-byte EEPROM commands.
TEST(FlashWriteTest, LargePageImageAcrossTheEepromStartEndsItsFrameThereAndWritesBytes)
{
    CFlashRig rig({.device = "ZENVA2.0"});
    ASSERT_TRUE(rig.Begin());
    for (int a = 0xF7F0; a <= 0xF80F; ++a) {
        (*rig.image)[static_cast<std::size_t>(a)] = PatternByte(a);
    }
    rig.endAddress = 0xF80F;
    EXPECT_TRUE(rig.ops.WriteCode(rig.Job()));

    // 0xF780 is 264 times 0xF0, the frame size the update test sees on this device. A full frame
    // would run on to 0xF86F, so its count is cut to 0x80 and it ends at 0xF7FF.
    EXPECT_EQ(FrameHeaders(rig.device), QList<QByteArray>{FrameHeader(0xF780, 0x80)});
    QList<QByteArray> expected;
    for (int a = 0xF800; a <= 0xF80F; ++a) {
        expected.append(QStringLiteral("$isp_program_eeprom,%1,0001:%2#OK")
                            .arg(a, 4, 16, QChar('0'))
                            .arg(PatternByte(a), 2, 16, QChar('0'))
                            .toLatin1());
    }
    EXPECT_EQ(rig.device.WritesStartingWith("$isp_program_eeprom"), expected);
    rig.End();
    const auto chip = rig.sim.Chip().Contents();
    EXPECT_TRUE(
        std::equal(chip.begin() + 0xF7F0, chip.begin() + 0xF810, rig.image->begin() + 0xF7F0));
}

// The inclusive end address makes this 0x121 bytes: nine frames of 32 cover 0 to 0x11F, and the
// byte at 0x120 needs a tenth frame of length 1.
TEST(FlashWriteTest, SmallPageImageEndingAt0120IsWrittenInFramesOf32)
{
    CFlashRig rig;
    ASSERT_TRUE(rig.Begin());
    for (int a = 0; a <= 0x120; ++a) {
        (*rig.image)[static_cast<std::size_t>(a)] = PatternByte(a);
    }
    rig.endAddress = 0x120;
    EXPECT_TRUE(rig.ops.WriteCode(rig.Job()));
    QList<QByteArray> expected;
    for (int a = 0; a < 0x120; a += 32) {
        expected.append(FrameHeader(a, 32));
    }
    expected.append(FrameHeader(0x120, 1));
    EXPECT_EQ(FrameHeaders(rig.device), expected);
}

// In both writes the end address equals the first address of the area, so the distance between
// them is 0 although one byte is still due.
TEST(FlashWriteTest, SingleBytesAtTheStartOfEachAreaFinishWithoutDividingByZero)
{
    CFlashRig rig;
    ASSERT_TRUE(rig.Begin());
    (*rig.image)[0] = 0x12;
    (*rig.image)[0x1C00] = 0x34;
    rig.endAddress = 0;
    EXPECT_TRUE(rig.ops.WriteCode(rig.Job()));
    rig.endAddress = 0x1C00;
    EXPECT_TRUE(rig.ops.WriteEeprom(rig.Job(true)));
    EXPECT_TRUE(rig.ui.Messages().isEmpty());
    rig.End();
    EXPECT_EQ(rig.sim.Chip().Peek(0), 0x12);
    EXPECT_EQ(rig.sim.Chip().Peek(0x1C00), 0x34);
}

TEST(FlashBlankCheckTest, EepromBlankCheckLooksAtEveryValue)
{
    CFlashRig rig;
    const std::uint8_t written = 0x5A;
    ASSERT_TRUE(rig.sim.Chip().ProgramEeprom(0x1C05, {&written, 1}) == Sim::EFlashResult::Ok);
    ASSERT_TRUE(rig.Begin());
    EXPECT_FALSE(rig.ops.BlankCheck(rig.Job(true)));
    // The reported address is the start of the block, 0x1c00, not 0x1c05 where the byte sits; the
    // data value is that of the byte itself.
    EXPECT_EQ(rig.ui.Messages(),
              QStringList{"blank fail at address[0x1c00] response[0x87] data[0x5a]."});
    EXPECT_EQ(rig.state.progress.load(), 0);
}

// The end address stays 0, yet the difference at 0x0105 is found: a code verify is not bounded by
// it. The message gives block address 0x100 with the two differing bytes.
TEST(FlashVerifyTest, FirstDifferenceIsReportedWithItsBlockAddress)
{
    CFlashRig rig;
    const std::uint8_t chipByte = 0x34;
    ASSERT_TRUE(rig.sim.Chip().Program(0x0105, {&chipByte, 1}) == Sim::EFlashResult::Ok);
    ASSERT_TRUE(rig.Begin());
    (*rig.image)[0x0105] = 0x12;
    EXPECT_FALSE(rig.ops.Verify(rig.Job()));
    EXPECT_EQ(rig.ui.Messages(),
              QStringList{"verify fail at address[0x100],buff[0x12]!=data[0x34]"});
}

// Auto asks for the writer's status, gets 3, and switches it to 2 before the first chip command.
// The lock comes last, since a locked chip can refuse the reads that blank check and verify need.
TEST(FlashAutoTest, EmulationModeIsSwitchedBeforeTheErase)
{
    CFlashRig rig({.device = "ZENVA2.1", .writerStatus = 3});
    ASSERT_TRUE(rig.Begin());
    (*rig.image)[0x10] = 0x42;
    rig.endAddress = 0x10;
    CFlashJob job = rig.Job();
    job.switches = {.erase = true, .blank = true, .write = true, .verify = true, .lock = true};
    job.lockLevel = 2;
    EXPECT_TRUE(rig.ops.Auto(job));
    EXPECT_EQ(rig.state.StatusText(), FlashThread::kAutoSuccess);
    EXPECT_TRUE(rig.ui.Messages().isEmpty());
    const QList<QByteArray> writes = rig.device.Writes();
    ASSERT_GE(writes.size(), 3);
    EXPECT_EQ(writes[0], "$get_status#OK");
    EXPECT_EQ(writes[1], "$set_status,0002#OK");
    EXPECT_EQ(writes[2], "$isp_erase_chip#OK");
    // Lock level 2 is sent as 003c; level 1 leaves 0x3E in the every-profile test.
    EXPECT_EQ(writes.last(), "$isp_write_if,2710,2000,003c#OK");
    rig.End();
    EXPECT_EQ(rig.sim.Programmer().Status(), 2);
    EXPECT_EQ(rig.sim.Chip().Peek(0x10), 0x42);
    EXPECT_EQ(rig.sim.Chip().LockByte(), 0x3C);
}

TEST(FlashSetDeviceTest, AlreadySetSendsNoSetDevice)
{
    CFlashRig rig;
    ASSERT_TRUE(rig.Begin());
    EXPECT_TRUE(rig.ops.SetDevice(rig.Job()));
    EXPECT_EQ(rig.ui.Messages(), QStringList{"Aleady Rariro is set to ZENVA2.1!"});
    EXPECT_EQ(rig.device.Writes(), QList<QByteArray>{"$GD#O@"});
}

TEST(FlashSetDeviceTest, AnotherDeviceIsSetAndTheWriterMustReboot)
{
    CFlashRig rig;
    ASSERT_TRUE(rig.Begin());
    CFlashJob job = rig.Job();
    job.profile = &IspDeviceProfile(5);
    EXPECT_TRUE(rig.ops.SetDevice(job));
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(rig.device.Writes(), (QList<QByteArray>{"$GD#O@", "$SD,0085#O%"}));
    EXPECT_EQ(rig.ui.Messages(), QStringList{"Rariro must reboot!"});
    EXPECT_TRUE(rig.state.StatusText().endsWith(" ==> SetDevice Success!"));
    rig.End();
    EXPECT_EQ(rig.sim.Chip().Profile().index, 5);
}

// Sixteen values from two rows go to 0x2000 to 0x200F, one command each. The first row ends in a
// space, the second does not and mixes upper and lower case; both must parse.
TEST(FlashInformationBlockTest, RowTextsAreWrittenByteByByteInOrder)
{
    CFlashRig rig;
    ASSERT_TRUE(rig.Begin());
    EXPECT_TRUE(
        rig.ops.WriteInfoBlock(rig.Job(), "FF FF 10 27 00 FF FF FF ", "01 23 45 67 89 ab CD ef"));
    const QList<QByteArray> writes = rig.device.Writes();
    ASSERT_EQ(writes.size(), 16);
    EXPECT_EQ(writes[0], "$isp_write_if,2710,2000,00ff#OK");
    EXPECT_EQ(writes[2], "$isp_write_if,2710,2002,0010#OK");
    EXPECT_EQ(writes[15], "$isp_write_if,2710,200f,00ef#OK");
    rig.End();
    const std::uint8_t expected[16] = {0xFF, 0xFF, 0x10, 0x27, 0x00, 0xFF, 0xFF, 0xFF,
                                       0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    for (int i = 0; i < 16; ++i) {
        std::uint8_t value = 0;
        ASSERT_TRUE(rig.sim.Chip().ReadInfo(0x2000u + static_cast<unsigned>(i), value) ==
                    Sim::EFlashResult::Ok);
        EXPECT_EQ(value, expected[i]) << "byte " << i;
    }
}

// The second row is valid throughout, so the refusal comes from the first. Refusing before the
// first command keeps the chip from being left with a half-written block.
TEST(FlashInformationBlockTest, RowWithoutEightValuesIsRefusedBeforeAnythingIsSent)
{
    const std::pair<const char*, QString> rows[] = {
        {"short", "FF FF 10"},
        {"empty", ""},
        {"not hexadecimal", "FF FF 1G 27 00 FF FF FF "},
    };
    for (const auto& [name, row] : rows) {
        CFlashRig rig;
        ASSERT_TRUE(rig.Begin());
        EXPECT_FALSE(rig.ops.WriteInfoBlock(rig.Job(), row, "FF FF FF FF FF FF FF FF ")) << name;
        EXPECT_TRUE(rig.device.Writes().isEmpty()) << name;
        EXPECT_EQ(rig.ui.Messages(),
                  QStringList{"information block row 0000 must hold eight hexadecimal values"});
    }
}

// One operation with the exact text it must show on a locked chip. The wordings differ in commas
// and full stops, so they are spelled out row by row.
struct CLockedRow {
    const char* name;
    std::function<bool(CFlashRig&)> run;
    QString message;
};

TEST(FlashLockedChipTest, EveryAccessTheLockDisablesReportsLocking)
{
    const CLockedRow rows[] = {
        {"write", [](CFlashRig& r) { return r.ops.WriteCode(r.Job()); },
         "program fail,response[0xfe] Locking."},
        {"blank check", [](CFlashRig& r) { return r.ops.BlankCheck(r.Job()); },
         "read fail at address[0x0] response[0xfe] Locking."},
        {"verify", [](CFlashRig& r) { return r.ops.Verify(r.Job()); },
         "read fail at address[0x0],response[0xfe] Locking"},
        {"read", [](CFlashRig& r) { return r.ops.Read(r.Job()); },
         "read fail at address[0x0],response[0xfe] Locking"},
        {"eeprom write", [](CFlashRig& r) { return r.ops.WriteEeprom(r.Job(true)); },
         "program fail,response[0xfe] Locking."},
    };
    for (const CLockedRow& row : rows) {
        CFlashRig rig;
        // The lock is set straight in the chip, at the address the lock command writes to, before
        // the simulator starts.
        ASSERT_TRUE(rig.sim.Chip().WriteInfo(0x2710, 0x2000, 0x30) == Sim::EFlashResult::Ok);
        ASSERT_TRUE(rig.Begin());
        (*rig.image)[0] = 0x00;
        (*rig.image)[0x1C00] = 0x00;
        // Addresses 0 and 0x1C00 hold 0x00 rather than 0xFF, and the end address takes in both, so
        // neither write has a blank image it could skip.
        rig.endAddress = 0x1C00;
        EXPECT_FALSE(row.run(rig)) << row.name;
        EXPECT_EQ(rig.ui.Messages(), QStringList{row.message}) << row.name;
    }
}

// The messages are a list because one failure can raise more than one box: Auto reports the
// missing status and then that rariro was not found.
struct CSilentRow {
    const char* name;
    std::function<bool(CFlashRig&)> run;
    QStringList messages;
};

// A writer that stops answering: each operation says so once and fails.
TEST(FlashTimeOutTest, NoAnswerIsReportedAsEachOperationWordsIt)
{
    const CSilentRow rows[] = {
        {"verify",
         [](CFlashRig& r) { return r.ops.Verify(r.Job()); },
         {"read fail at address[0x0],response[0x0]"}},
        {"read", [](CFlashRig& r) { return r.ops.Read(r.Job()); }, {"cannot receive data![read]"}},
        {"auto",
         [](CFlashRig& r) { return r.ops.Auto(r.Job()); },
         {"cannot receive data![get_status]", "cannot find rariro!"}},
    };
    for (const CSilentRow& row : rows) {
        Sim::CFaultSettings silent;
        // With 0 not even the first command gets an answer; a value of 1 lets the first reply
        // through.
        silent.silenceAfter = 0;
        CFlashRig rig({.device = "ZENVA2.1", .faults = silent});
        ASSERT_TRUE(rig.Begin());
        EXPECT_FALSE(row.run(rig)) << row.name;
        EXPECT_EQ(rig.ui.Messages(), row.messages) << row.name;
    }
}

TEST(FlashTimeOutTest, LostLineEndsTheOperationAtOnce)
{
    Sim::CFaultSettings faults;
    faults.disconnectAfter = 4;
    CFlashRig rig({.device = "ZENVA2.1", .faults = faults});
    ASSERT_TRUE(rig.Begin());
    // 1024 bytes make 32 frames of 32, so work is still outstanding when the line drops.
    for (int a = 0; a < 0x400; ++a) {
        (*rig.image)[static_cast<std::size_t>(a)] = PatternByte(a);
    }
    rig.endAddress = 0x3FF;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(rig.ops.WriteCode(rig.Job()));
    // steady_clock is not moved by changes to the system time. The bound and the single message
    // show that the write gives up at the loss instead of trying the remaining frames.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(rig.ui.Messages(), QStringList{"cannot receive data!"});
}

}  // namespace
