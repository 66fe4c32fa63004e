// Every operation of the flash writer against the simulator's programmer role, on every chip
// profile, with the chip read back directly afterwards.
#include "FlashRig.h"
#include "host/AtomicFile.h"
#include "isp/TextDumpFormat.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace IspTest;

namespace {

class EveryProfileTest : public testing::TestWithParam<const char*> {};

// Fills the half-open range from `from` up to but not including `to`. PatternByte never yields
// 0xFF, so no byte of it looks erased.
void FillPattern(ProgramImage& image, int from, int to)
{
    for (int a = from; a < to; ++a) {
        image[static_cast<std::size_t>(a)] = PatternByte(a);
    }
}

// The steps build on one another: the blank check needs the erase, verify and read need the write,
// and the lock goes last because a locked chip can refuse reads. The device name parameter picks
// the chip.
TEST_P(EveryProfileTest, EveryOperationProgramsAndReadsBackTheChip)
{
    CFlashRig rig({.device = GetParam()});
    ASSERT_TRUE(rig.Begin());
    const CIspDeviceProfile& profile = rig.Profile();
    const int codeSize = profile.codeSize;
    // The whole code area but one frame left blank, which the write skips.
    FillPattern(*rig.image, 0, codeSize);
    // Blanks the second frame; with a frame of 32 bytes that is 32 to 63. Verify still matches
    // there, as the erased chip holds 0xFF too.
    std::fill_n(rig.image->begin() + profile.flashFrame, profile.flashFrame, 0xFF);
    rig.endAddress = codeSize - 1;

    EXPECT_TRUE(rig.ops.Erase(rig.Job()));
    EXPECT_TRUE(rig.ops.BlankCheck(rig.Job()));
    EXPECT_TRUE(rig.ops.Write(rig.Job()));
    EXPECT_EQ(rig.state.StatusText(), "Write code success !");
    EXPECT_TRUE(rig.ops.Verify(rig.Job()));
    EXPECT_EQ(rig.state.StatusText(), "Verify success !");

    // A separate image receives the read, so the source image is not overwritten and then compared
    // with itself.
    ProgramImage readBack;
    ClearImage(readBack);
    CFlashJob readJob = rig.Job();
    readJob.image = &readBack;
    EXPECT_TRUE(rig.ops.Read(readJob));
    EXPECT_TRUE(std::equal(readBack.begin(), readBack.begin() + codeSize, rig.image->begin()));

    if (profile.eepromSize > 0) {
        const int eepromEnd = codeSize + profile.eepromSize;
        FillPattern(*rig.image, codeSize, eepromEnd);
        rig.endAddress = eepromEnd - 1;
        // No second erase is made: passing here also shows that the code write left the EEPROM
        // blank.
        EXPECT_TRUE(rig.ops.BlankCheck(rig.Job(true)));
        EXPECT_TRUE(rig.ops.Write(rig.Job(true)));
        EXPECT_EQ(rig.state.StatusText(), "Write eeprom success !");
        EXPECT_TRUE(rig.ops.Verify(rig.Job(true)));
        CFlashJob eepromRead = rig.Job(true);
        eepromRead.image = &readBack;
        EXPECT_TRUE(rig.ops.Read(eepromRead));
        EXPECT_TRUE(std::equal(readBack.begin() + codeSize, readBack.begin() + eepromEnd,
                               rig.image->begin() + codeSize));
    }

    EXPECT_TRUE(rig.ops.ReadInfoBlock(rig.Job()));
    // Profile index 1 has the bytes C7 to 01 in row 0008, the same eight the update test sees
    // written there; the others have theirs at bytes 2 to 4 of row 0000.
    if (profile.index == 1) {
        EXPECT_EQ(rig.state.InfoRow0000(), "FF FF FF FF FF FF FF FF ");
        EXPECT_EQ(rig.state.InfoRow0008(), "C7 00 3F 09 00 7F 38 01 ");
    } else {
        EXPECT_EQ(rig.state.InfoRow0000(), "FF FF 10 27 00 FF FF FF ");
        EXPECT_EQ(rig.state.InfoRow0008(), "FF FF FF FF FF FF FF FF ");
    }

    QTemporaryDir dir;
    std::vector<std::uint8_t> mask;
    // A full disk: the read fails with the dialog's message and leaves no file.
    Host::SetAtomicWriteFaultForTesting([](const QString&) { return qint64(7); });
    EXPECT_FALSE(rig.ops.ReadMask(rig.Job(), dir.filePath("mask.bin"), mask));
    // The fault stays installed until it is cleared; without this the second ReadMask would fail
    // as well.
    Host::SetAtomicWriteFaultForTesting({});
    EXPECT_EQ(rig.ui.Messages(), QStringList{"File Open Error"});
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(rig.ops.ReadMask(rig.Job(), dir.filePath("mask.bin"), mask));

    EXPECT_TRUE(rig.ops.SetDevice(rig.Job()));
    CFlashJob lock = rig.Job();
    lock.lockLevel = 1;
    EXPECT_TRUE(rig.ops.Lock(lock));
    // Messages pile up over the whole test, so this list also proves that no other operation
    // raised a box.
    EXPECT_EQ(rig.ui.Messages(),
              (QStringList{"File Open Error",
                           QStringLiteral("Aleady Rariro is set to %1!").arg(profile.name)}));
    EXPECT_EQ(rig.state.progress.load(), 0);

    rig.End();
    const Sim::CFlashChip& chip = rig.sim.Chip();
    const int programmed = codeSize + profile.eepromSize;
    EXPECT_TRUE(std::equal(chip.Contents().begin(), chip.Contents().begin() + programmed,
                           rig.image->begin()));
    EXPECT_EQ(chip.LockByte(), 0x3E);
    std::vector<std::uint8_t> expectedMask;
    for (int i = 0; i < profile.maskLength; ++i) {
        expectedMask.push_back(chip.MaskByte(static_cast<std::uint32_t>(profile.maskStart + i)));
    }
    EXPECT_EQ(mask, expectedMask);
    QFile file(dir.filePath("mask.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the text form of the mask, while the vector holds the raw bytes.
    EXPECT_EQ(file.readAll(), FormatTextDump(expectedMask));
}

INSTANTIATE_TEST_SUITE_P(Writer, EveryProfileTest,
                         testing::Values("ZENVA1.1", "ZENVA2.0", "ZENVA2.1", "FELDAR1.0",
                                         "MANTIVEX1.0", "ORDA1.0"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test name suffixes may hold only letters, digits and underscores,
                             // so the dot is removed: ZENVA1.1 becomes ZENVA11.
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
                             return name;
                         });

}  // namespace
