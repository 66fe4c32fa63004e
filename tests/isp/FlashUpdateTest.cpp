// The IDE's Update flash against the simulator: the BUILD tab's texts, the frames on the wire,
// the programmed chip and the outcome handed on.
#include "FlashRig.h"
#include "HexText.h"
#include "isp/CFlashUpdate.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace IspTest;

namespace {

// Keeps the outcomes in a list rather than the last one alone, so a result reported twice would
// show.
class CRecordingResult : public IFlashUpdateResultSink {
public:
    void OnFlashUpdateResult(int result) override { results.push_back(result); }
    std::vector<int> results;
};

const QString kHeader =
    QStringLiteral("\n***********************************************************\n"
                   "--------------Flash Update------------\r\n"
                   "Current status...");

class FlashUpdateTest : public testing::Test {
protected:
    std::vector<std::uint8_t> Pattern(int count)
    {
        std::vector<std::uint8_t> bytes;
        for (int a = 0; a < count; ++a) {
            bytes.push_back(PatternByte(a));
        }
        return bytes;
    }
    // Writes the bytes as Intel HEX from address 0, to the same path on each call. EXPECT is used
    // because the ASSERT macros return without a value and cannot stand in a function that returns
    // a QString.
    QString HexFile(const std::vector<std::uint8_t>& bytes)
    {
        const QString path = m_dir.filePath("target.hex");
        EXPECT_TRUE(WriteText(path, HexText(0, bytes)));
        return path;
    }
    QString Build(CFlashRig& rig) { return rig.ui.TabText(IUserInterface::TabBuild); }

    QTemporaryDir m_dir;
    CRecordingResult m_result;
};

// 1000 bytes split into four frames of 240 and a last one of 40 at 0x3C0. The progress figures are
// the share done, cut to tens: 240 of 1000 is 24 and shows 20, 720 is 72 and shows 70, 960 is 96
// and shows 90.
TEST_F(FlashUpdateTest, ThousandByteImageOnALargePageDevice)
{
    CFlashRig rig({.device = "ZENVA2.0"});
    ASSERT_TRUE(rig.Begin());
    rig.port.Close();  // the update opens it
    const std::vector<std::uint8_t> bytes = Pattern(1000);
    CFlashUpdate update(rig.port, rig.ui, m_result);
    EXPECT_EQ(update.Run({HexFile(bytes), "-G VA80D590O"}), 0);

    EXPECT_EQ(Build(rig), kHeader + "mds mode!\r\nCovert ISP mode...done!\r\n"
                                    "Erase...done!\r\nSetting timing...done!\r\n"
                                    "Flash writing.....20....40....70....90....100%..done!\r\n");
    EXPECT_EQ(m_result.results, std::vector<int>{CFlashUpdate::kResultWritten});
    QList<QByteArray> headers;
    for (const QByteArray& w : rig.device.WritesStartingWith("+$pf")) {
        headers.append(w.mid(4, 4));
    }
    // The lengths are given because the zero bytes would otherwise cut the strings short.
    EXPECT_EQ(headers, (QList<QByteArray>{
                           QByteArray("\x00\x00\x00\xF0", 4), QByteArray("\x00\xF0\x00\xF0", 4),
                           QByteArray("\x01\xE0\x00\xF0", 4), QByteArray("\x02\xD0\x00\xF0", 4),
                           QByteArray("\x03\xC0\x00\x28", 4)}));
    EXPECT_FALSE(rig.port.IsOpen());
    rig.End();
    const auto chip = rig.sim.Chip().Contents();
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), chip.begin()));
}

// With status 2 the writer is already in programming mode: the text says isp mode and goes
// straight to the erase, with no conversion line. Begin leaves the port open, so this run also
// starts from an open port.
TEST_F(FlashUpdateTest, FlashOnlyDeviceErasesShortAndWritesTheEightTimingBytes)
{
    CFlashRig rig({.device = "ZENVA2.0", .writerStatus = 2});
    ASSERT_TRUE(rig.Begin());
    CFlashUpdate update(rig.port, rig.ui, m_result);
    EXPECT_EQ(update.Run({HexFile(Pattern(16)), "-G DI80V590I"}), 0);
    const QList<QByteArray> infoWrites = rig.device.WritesStartingWith("$isp_write_if");
    EXPECT_EQ(
        infoWrites,
        (QList<QByteArray>{"$isp_write_if,00c7,0008,00c7#OK", "$isp_write_if,00c7,0009,0000#OK",
                           "$isp_write_if,00c7,000a,003f#OK", "$isp_write_if,00c7,000b,0009#OK",
                           "$isp_write_if,00c7,000c,0000#OK", "$isp_write_if,00c7,000d,007f#OK",
                           "$isp_write_if,00c7,000e,0038#OK", "$isp_write_if,00c7,000f,0001#OK"}));
    EXPECT_TRUE(Build(rig).startsWith(kHeader + "isp mode!\r\nErase...done!\r\n"));
}

// 100 bytes need four frames, three of 32 and one of 4. The chip's contents are compared too, as
// the frame count alone says nothing of the data.
TEST_F(FlashUpdateTest, SmallPageDeviceAcceptsItsEraseCodeAndWritesFramesOf32)
{
    CFlashRig rig({.device = "ZENVA2.1"});
    ASSERT_TRUE(rig.Begin());
    const std::vector<std::uint8_t> bytes = Pattern(100);
    CFlashUpdate update(rig.port, rig.ui, m_result);
    EXPECT_EQ(update.Run({HexFile(bytes), "-G ZENVA21"}), 0);
    EXPECT_EQ(rig.device.WritesStartingWith("+$pf").size(), 4);
    EXPECT_EQ(rig.device.WritesStartingWith("$isp_write_if").first(),
              "$isp_write_if,2710,2002,0010#OK");
    rig.End();
    const auto chip = rig.sim.Chip().Contents();
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), chip.begin()));
}

// The erase answer stops the run: it shows up in the message as 8a, the error number in the BUILD
// text is 0x17, the sink gets one failure, and the port is closed again.
TEST_F(FlashUpdateTest, LargePageEraseCodeIsRefusedForASmallPageChip)
{
    // A non-small-page device option against a chip that answers 0x8A.
    CFlashRig rig({.device = "ZENVA2.1"});
    ASSERT_TRUE(rig.Begin());
    CFlashUpdate update(rig.port, rig.ui, m_result);
    EXPECT_EQ(update.Run({HexFile(Pattern(16)), "-G VA80D590O"}), CFlashUpdate::kEraseFailed);
    EXPECT_EQ(rig.ui.Messages(), QStringList{"erase fail[8a]"});
    EXPECT_TRUE(Build(rig).endsWith("Erase...fail![0x17]\r\n"));
    EXPECT_EQ(m_result.results, std::vector<int>{CFlashUpdate::kResultFailed});
    EXPECT_FALSE(rig.port.IsOpen());
}

// Three failures at three stages, each with its own rig but sharing m_result, which is why the
// last check finds three entries.
TEST_F(FlashUpdateTest, FailuresCarryTheirErrorNumbers)
{
    {
        CFlashRig rig({.device = "ZENVA2.0"});
        ASSERT_TRUE(rig.Begin());
        CFlashUpdate update(rig.port, rig.ui, m_result);
        EXPECT_EQ(update.Run({m_dir.filePath("missing.hex"), "-G VA80D590O"}),
                  CFlashUpdate::kNoHexFile);
        EXPECT_TRUE(Build(rig).endsWith("Flash writing...fail![0x1a\r\n"));
        EXPECT_EQ(rig.ui.Messages(), QStringList{"No Exe file or hex file"});
    }
    {
        // The port cannot be opened: that is said, and get status gets no answer.
        CFlashRig rig({.device = "ZENVA2.0"});
        // Begin is not called here: the path points into the temporary directory, where no such
        // port exists.
        rig.port.SetPort(m_dir.filePath("no-such-port"), 57600, 0);
        CFlashUpdate update(rig.port, rig.ui, m_result);
        EXPECT_EQ(update.Run({HexFile(Pattern(16)), "-G VA80D590O"}), CFlashUpdate::kNoStatus);
        EXPECT_EQ(Build(rig), kHeader + "cannot receive data!");
        EXPECT_EQ(rig.ui.Messages(), QStringList{"The initialization of COM port was failed!!!"});
    }
    {
        // The writer falls silent after the status: the switch to programming mode gets no
        // answer.
        Sim::CFaultSettings faults;
        // One reply gets through, to the status query; the next command goes unanswered.
        faults.silenceAfter = 1;
        CFlashRig rig({.device = "ZENVA2.0", .faults = faults});
        ASSERT_TRUE(rig.Begin());
        CFlashUpdate update(rig.port, rig.ui, m_result);
        EXPECT_EQ(update.Run({HexFile(Pattern(16)), "-G VA80D590O"}), CFlashUpdate::kNoSetStatus);
        EXPECT_EQ(rig.ui.Messages(), QStringList{"cannot receive data![set_status]"});
    }
    // Parentheses, not braces: braces would build a list of the two numbers instead of three
    // copies of the result.
    EXPECT_EQ(m_result.results, std::vector<int>(3, CFlashUpdate::kResultFailed));
}

TEST_F(FlashUpdateTest, RunsOnItsWorkerOnceAtATime)
{
    // The 200 ms erase keeps the first run busy, so the second Start meets it still running and is
    // refused.
    CFlashRig rig({.device = "ZENVA2.0", .eraseMs = 200});
    ASSERT_TRUE(rig.Begin());
    CFlashUpdate update(rig.port, rig.ui, m_result);
    const CFlashUpdate::CRequest request{HexFile(Pattern(16)), "-G VA80D590O"};
    ASSERT_TRUE(update.Start(request));
    EXPECT_FALSE(update.Start(request));
    // Wait comes before the results are read, because the recorder has no lock against the worker.
    update.Wait();
    EXPECT_FALSE(update.Running());
    // One entry shows that the refused start left no result of its own.
    EXPECT_EQ(m_result.results, std::vector<int>{CFlashUpdate::kResultWritten});
}

}  // namespace
