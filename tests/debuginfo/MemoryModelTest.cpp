/*
 * Drives CMemoryModel, a 512-byte view of code, IDATA or XDATA, without a target. A refresh fixes
 * the area and start address and queues read commands, ReceiveBlock supplies the bytes, and typing
 * or saving then works on that block. The recording queue keeps the commands as text and counts
 * dispatches, so the tests compare what would be sent. Code is the exception: its bytes come from
 * the image in CLineTable and nothing is queued. Session and target state are two flags the tests
 * flip.
 */
#include "CRecordingQueue.h"
#include "TestEnvironment.h"
#include "debuginfo/CLineTable.h"
#include "debuginfo/CMemoryModel.h"
#include "host/AtomicFile.h"
#include "seam/CHeadlessUi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Holds the model with its collaborators; the tests set the state flags directly and read the
// queue's records.
class MemoryModelTest : public testing::Test {
protected:
    MemoryModelTest()
    {
        m_ui.SetErrorSink([](const QString&) {});
    }

    // The window showing `space` at `address` after a refresh whose block holds offset & 0xFF.
    void ShowCountingBlock(int space, const QString& address)
    {
        // The order matters: Refresh takes over the selected area and the typed address, and the
        // block that follows is shown there. Clearing the commands last leaves the tests with the
        // writes they cause themselves.
        m_model.SelectSpace(space);
        m_model.SetAddressText(address);
        m_model.Refresh();
        CMemoryModel::Buffer block;
        for (std::size_t i = 0; i < block.size(); ++i) {
            // The cast wraps at 256, so offset 5 holds 05 and offset 511 holds FF. A byte's value
            // thus tells its offset within a 256-byte half.
            block[i] = static_cast<std::uint8_t>(i);
        }
        m_model.ReceiveBlock(block);
        m_queue.m_commands.clear();
    }

    CLineTable m_code;
    CRecordingQueue m_queue;
    CHeadlessUi m_ui;
    bool m_sessionActive = true;
    bool m_targetStopped = true;
    // Declared last because it is built from the members above. The lambdas read the flags at the
    // time of the call, so a test can change them after construction.
    CMemoryModel m_model{m_code, m_queue, m_ui, [this] { return m_sessionActive; },
                         [this] { return m_targetStopped; }};
};

TEST_F(MemoryModelTest, AddressTextIsHexAfterItsMarkerElseDecimal)
{
    // The marker is a lower-case 0x anywhere in the text. Without it the leading decimal digits
    // count: 0X20 stops at the X and gives 0, 12ab gives 12, which is rewritten as 0xc.
    const struct {
        const char* name;
        const char* text;
        int address;
        const char* rewritten;
    } cases[] = {
        {"hex", "0x1F0", 0x1F0, "0x1f0"},
        {"decimal", "496", 496, "0x1f0"},
        {"marker inside the text", "at 0x20", 0x20, "0x20"},
        {"upper-case marker is not one", "0X20", 0, "0x0"},
        {"decimal stops at a letter", "12ab", 12, "0xc"},
        {"not a number", "data", 0, "0x0"},
        {"empty", "", 0, "0x0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.address, CMemoryModel::ParseAddress(c.text)) << c.name;
        m_model.SetAddressText(c.text);
        m_model.EnterAddress();
        EXPECT_EQ(c.rewritten, m_model.AddressText()) << c.name;
    }
}

// Chunked reads of the rows that exist in the area: XDATA all sixteen, IDATA up to 0xFF.
TEST_F(MemoryModelTest, TargetRefreshReadsTheChunksThatExist)
{
    // A read covers 32 bytes and the view 512, hence 16 reads at 0x8000. From 0xFF00 256 bytes
    // remain, which makes 8. At IDATA 0xF0 16 bytes are known, yet two reads go out, start at 00F0
    // and finish at 0110. At 0x1F0 nothing exists and nothing is sent.
    const struct {
        const char* name;
        int space;
        const char* address;
        const char* command;
        int reads;
        int known;
    } cases[] = {
        {"xdata at 0x8000", IMemoryWindow::External, "32768", "mX", 16, 512},
        {"xdata at 0xFF00", IMemoryWindow::External, "0xFF00", "mX", 8, 256},
        {"idata at 0", IMemoryWindow::Internal, "0", "mI", 8, 256},
        {"idata at 0xF0", IMemoryWindow::Internal, "0xF0", "mI", 2, 16},
        {"idata at 0x1F0", IMemoryWindow::Internal, "0x1F0", "mI", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_queue.m_commands.clear();
        m_model.SelectSpace(c.space);
        m_model.SetAddressText(c.address);
        m_model.Refresh();

        const QStringList& sent = m_queue.m_commands;
        ASSERT_EQ(c.reads, sent.size());
        EXPECT_EQ(c.known, m_model.KnownByteCount());
        EXPECT_EQ(c.known > 0, m_model.IsByteKnown(0));
        // The known bytes form one run from offset 0, so the first unknown offset equals the
        // count. For a full view this asks for 512, one past the last byte.
        EXPECT_FALSE(m_model.IsByteKnown(c.known));
        const int start = CMemoryModel::ParseAddress(c.address);
        for (int i = 0; i < c.reads; ++i) {
            // The first and last commands of a sequence carry their own words. For 0x8000 the last
            // one is number 15: 0x8000 + 32 * 15 gives "protocol finish mX,81E0,0020".
            const char* step = i == 0 ? "start" : i == c.reads - 1 ? "finish" : "continue";
            EXPECT_EQ(QString::asprintf("protocol %s %s,%4.4X,0020\r\n", step, c.command,
                                        start + 32 * i),
                      sent[i]);
        }
        // Refresh queues without starting the sequencer; HandleRefreshRequest does that.
        EXPECT_EQ(0, m_queue.m_dispatches);
    }
}

TEST_F(MemoryModelTest, BlockIsShownAtTheRefreshedStartAddress)
{
    ShowCountingBlock(IMemoryWindow::Internal, "0x40");
    m_model.SetAddressText("0x90");  // typed, not entered: the view keeps its base
    EXPECT_EQ(0x40, m_model.StartAddress());
    EXPECT_EQ(0x05, m_model.Bytes()[5]);
    EXPECT_EQ(0xFF, m_model.Bytes()[511]);
}

TEST_F(MemoryModelTest, CodeRefreshReadsTheImageWithoutTheTarget)
{
    std::vector<uint8_t> image(0x300, 0x00);
    image[0x200] = 0x02;
    image[0x201] = 0x12;
    image[0x2FF] = 0x22;
    m_code.SetImage(image);
    // The top is inclusive: the view runs from 0x200 to 0x3FF, so offset 0xFF is the last one from
    // the image and 0x100 is already filler.
    m_code.SetCodeTop(0x2FF);
    m_model.SelectSpace(IMemoryWindow::Code);
    m_model.SetAddressText("0x200");
    m_model.Refresh();

    EXPECT_TRUE(m_queue.m_commands.isEmpty());
    EXPECT_EQ(0x200, m_model.StartAddress());
    EXPECT_EQ(0x02, m_model.Bytes()[0]);
    EXPECT_EQ(0x12, m_model.Bytes()[1]);
    // A zero inside the image stays zero and is not mistaken for the FF filler.
    EXPECT_EQ(0x00, m_model.Bytes()[2]);
    EXPECT_EQ(0x22, m_model.Bytes()[0xFF]);
    EXPECT_EQ(0xFF, m_model.Bytes()[0x100]);  // above the code top
    EXPECT_EQ(0xFF, m_model.Bytes()[511]);
}

// Enter refreshes through a posted request only while a session is active; the request reads
// the target only while it is stopped, and starts the sequencer either way.
TEST_F(MemoryModelTest, EnterRefreshesAStoppedTarget)
{
    const struct {
        const char* name;
        bool sessionActive;
        bool targetStopped;
        int reads;
        int dispatches;
    } cases[] = {
        {"stopped", true, true, 8, 1},  // 0x10 to 0xFF
        {"running", true, false, 0, 1},
        {"no session", false, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_queue.m_commands.clear();
        m_queue.m_dispatches = 0;
        m_sessionActive = c.sessionActive;
        m_targetStopped = c.targetStopped;
        m_model.SelectSpace(IMemoryWindow::Internal);
        m_model.SetAddressText("16");
        // True means a refresh was requested. The test then calls the handler itself, in place of
        // the delivery of the posted request.
        if (m_model.EnterAddress()) {
            m_model.HandleRefreshRequest();
        }
        EXPECT_EQ(c.reads, m_queue.m_commands.size());
        EXPECT_EQ(c.dispatches, m_queue.m_dispatches);
    }
}

TEST_F(MemoryModelTest, TypedDigitsWriteTheHighNibbleThenTheLowOne)
{
    ShowCountingBlock(IMemoryWindow::External, "0x100");
    m_model.SetCursor(3);
    EXPECT_TRUE(m_model.TypeCharacter(u'A'));
    EXPECT_TRUE(m_model.CursorOnLowNibble());
    EXPECT_TRUE(m_model.TypeCharacter(u'5'));
    // Each digit sends a write of the whole byte: 03 becomes A3 with the high nibble typed, then
    // A5. The address is the start plus the cursor, 0x100 + 3.
    EXPECT_EQ(QStringList({"WriteBytes,X,0103,a3", "WriteBytes,X,0103,a5"}), m_queue.m_commands);
    EXPECT_EQ(2, m_queue.m_dispatches);
    EXPECT_EQ(0xA5, m_model.Bytes()[3]);
    // The low nibble completes the byte, so the cursor moves on and waits for a high nibble again.
    EXPECT_EQ(4, m_model.CursorOffset());
    EXPECT_FALSE(m_model.CursorOnLowNibble());

    EXPECT_TRUE(m_model.TypeCharacter(u'f'));
    EXPECT_EQ("WriteBytes,X,0104,f4", m_queue.m_commands.back());  // 0x04 -> 0xF4
}

// After a read of IDATA the selector may show XDATA (changing it refreshes nothing): edits and
// saves still go to IDATA, and its rows past 0xFF take no edits.
TEST_F(MemoryModelTest, EditsAndSavesUseTheAreaTheBytesWereReadFrom)
{
    ShowCountingBlock(IMemoryWindow::Internal, "0x34");
    m_model.SelectSpace(IMemoryWindow::External);
    m_model.SetCursor(0);
    EXPECT_TRUE(m_model.TypeCharacter(u'1'));
    EXPECT_EQ(QStringList{"WriteBytes,I,0034,10"}, m_queue.m_commands);
    // From 0x34 to 0xFF there are 0xCC bytes, so the saved text ends with offset 0xCB, whose
    // counting value is CB.
    EXPECT_TRUE(m_model.SaveText("f.txt").startsWith("f.txt IDATA [0034 ~ 00FF]\r\n"));
    EXPECT_TRUE(m_model.SaveText("f.txt").endsWith(" CB"));  // the byte at 0xFF comes last
    EXPECT_TRUE(m_model.CheckSaveArea());

    m_queue.m_commands.clear();
    m_model.SetCursor(0x100 - 0x34);  // 0x100 does not exist in IDATA
    EXPECT_FALSE(m_model.TypeCharacter(u'1'));
    EXPECT_TRUE(m_queue.m_commands.isEmpty());
}

TEST_F(MemoryModelTest, TypingChangesNothingWithoutASessionOrADigit)
{
    ShowCountingBlock(IMemoryWindow::Internal, "0");
    m_model.SetCursor(7);
    // A character that is no hex digit is refused while the session is active; the second attempt
    // is a valid digit without a session. Neither may touch the byte, the nibble position or the
    // queue.
    EXPECT_FALSE(m_model.TypeCharacter(u'g'));
    m_sessionActive = false;
    EXPECT_FALSE(m_model.TypeCharacter(u'1'));
    EXPECT_EQ(0x07, m_model.Bytes()[7]);
    EXPECT_FALSE(m_model.CursorOnLowNibble());
    EXPECT_TRUE(m_queue.m_commands.isEmpty());
    EXPECT_EQ(0, m_queue.m_dispatches);
}

TEST_F(MemoryModelTest, TypingStopsAtTheLastByte)
{
    ShowCountingBlock(IMemoryWindow::External, "0");
    m_model.SetCursor(511);
    // At the last byte the cursor has nowhere to go and returns to the high nibble. FF becomes 1F,
    // then 12, and the third digit overwrites the high nibble again: 32.
    for (QChar c : {u'1', u'2', u'3'}) {
        EXPECT_TRUE(m_model.TypeCharacter(c));
    }
    EXPECT_EQ(511, m_model.CursorOffset());
    EXPECT_EQ(0x32, m_model.Bytes()[511]);
    ASSERT_FALSE(m_queue.m_commands.isEmpty());
    EXPECT_EQ("WriteBytes,X,01ff,32", m_queue.m_commands.back());
}

TEST_F(MemoryModelTest, SaveWritesTheShownBlockAsText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("XDATA_dump.txt");
    ShowCountingBlock(IMemoryWindow::External, "0x8000");
    ASSERT_TRUE(m_model.CheckSaveArea());
    ASSERT_TRUE(m_model.SaveMemory(path));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Lines are separated by CR LF and the last row has no line end, so splitting leaves no empty
    // piece behind it and the last line lacks the CR.
    ASSERT_EQ(34, lines.size());  // title, empty line, 32 rows
    EXPECT_EQ(path.toLocal8Bit() + " XDATA [8000 ~ 81FF]\r", lines[0]);
    EXPECT_EQ("\r", lines[1]);
    EXPECT_EQ("0x8000: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\r", lines[2]);
    // Row 31 starts at 0x8000 + 31 * 16 = 0x81F0, offset 496, whose low byte is F0.
    EXPECT_EQ("0x81F0: F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF", lines[33]);
    EXPECT_TRUE(m_ui.Messages().isEmpty());
}

TEST_F(MemoryModelTest, SaveNamesTheAreaAndTheTime)
{
    // The time is passed in, so the name can be compared exactly; month, day and time parts are
    // padded to two digits.
    const QDateTime now(QDate(2024, 3, 5), QTime(7, 8, 9));
    // Nothing has been read yet, so the selector decides the area, and the dump covers IDATA from
    // address 0 with zero bytes.
    m_model.SelectSpace(IMemoryWindow::Internal);
    EXPECT_EQ("IDATA_2024_03_05_07_08_09.txt", m_model.SuggestedSaveName(now));
    EXPECT_TRUE(
        m_model.SaveText("f.txt").startsWith("f.txt IDATA [0000 ~ 00FF]\r\n\r\n0x0000: 00"));
    m_model.SelectSpace(IMemoryWindow::External);
    EXPECT_EQ("XDATA_2024_03_05_07_08_09.txt", m_model.SuggestedSaveName(now));
}

TEST_F(MemoryModelTest, SaveRefusesTheCodeArea)
{
    m_model.SelectSpace(IMemoryWindow::Code);
    EXPECT_FALSE(m_model.CheckSaveArea());
    EXPECT_EQ(QStringList{"Code Area not supported."}, m_ui.Messages());
}

TEST_F(MemoryModelTest, SaveThatCannotWriteTellsTheUser)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The directory "missing" does not exist, and saving must not create it; the user is told the
    // path instead.
    const QString path = dir.filePath("missing/dump.txt");
    m_model.SelectSpace(IMemoryWindow::Internal);
    EXPECT_FALSE(m_model.SaveMemory(path));
    ASSERT_EQ(1, m_ui.Messages().size());
    EXPECT_TRUE(m_ui.Messages().front().contains(path)) << m_ui.Messages().front().toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(MemoryModelTest, SaveOnAFullDiskKeepsTheOldDumpAndWritesDevicesThrough)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("dump.txt");
    ASSERT_TRUE(KorvanTest::WriteFile(path, "the dump of yesterday"));
    m_model.SelectSpace(IMemoryWindow::Internal);
    // Makes the write fail with a full-disk error. The hook is not tied to the fixture, so it is
    // removed right after the save, before anything else is written.
    Host::SetAtomicWriteFaultForTesting([](const QString&) { return qint64(100); });
    const bool saved = m_model.SaveMemory(path);
    Host::SetAtomicWriteFaultForTesting({});
    EXPECT_FALSE(saved);
    EXPECT_EQ(KorvanTest::ReadFile(path), "the dump of yesterday");
    // The old dump must be the sole file left: a failed save leaves no partial file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"dump.txt"});
    // A device the user named is written to, not replaced: its own error comes back.
    EXPECT_FALSE(m_model.SaveMemory("/dev/full"));
    EXPECT_EQ(m_ui.Messages(), (QStringList{"Cannot write " + path + ": No space left on device",
                                            "Cannot write /dev/full: No space left on device"}));
    // Had the save replaced the device by renaming a finished file over it, this path would now be
    // a regular file.
    EXPECT_FALSE(QFileInfo("/dev/full").isFile());
}

TEST_F(MemoryModelTest, SaveNeedsASessionAndAStoppedTarget)
{
    const struct {
        bool sessionActive;
        bool targetStopped;
        bool enabled;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    // Both conditions are needed; the flags are asked again at each call, so one model serves all
    // rows.
    for (const auto& c : cases) {
        m_sessionActive = c.sessionActive;
        m_targetStopped = c.targetStopped;
        EXPECT_EQ(c.enabled, m_model.CanSaveMemory());
    }
}

// Uses no fixture, since AreaChoices is static and depends on the option string alone. The last
// area, XDATA, is dropped for VO80Z510 and kept for DO80Z520.
TEST(MemoryAreaTest, ZenVa11HasNoThirdMemorySpace)
{
    EXPECT_EQ(QStringList({"CODE", "IDATA"}), CMemoryModel::AreaChoices("-G VO80Z510"));
    EXPECT_EQ(QStringList({"CODE", "IDATA", "XDATA"}), CMemoryModel::AreaChoices("-G DO80Z520"));
}

}  // namespace
