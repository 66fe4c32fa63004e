/*
 * Feeds bytes to a serial channel through an in-memory device and checks which texts its reader
 * puts into the reply slot. The reader assembles bytes until a frame ends, and a debugger channel
 * then waits for the consumer to release the slot before it fills it again. The debugger variant
 * gathers a burst into one text, while the flash-writer variant delivers frame by frame and
 * overwrites an untaken reply. Bytes that do not fit a reply are dropped and noted in the traffic
 * log.
 */
#include "TestEnvironment.h"
#include "link/CSerialChannel.h"
#include "link/CTrafficLog.h"
#include "seam/CHeadlessUi.h"
#include "support/link/CMemorySerialDevice.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

using namespace std::chrono_literals;
using Split = CMemorySerialDevice::Split;

// Each byte is the low part of its index, so order can be checked after the wrap. A push into the
// full queue is refused and changes nothing; once 100 bytes are popped and 100 others pushed, the
// oldest byte left is 100.
TEST(ByteQueueTest, HoldsAtMost8191BytesAndWraps)
{
    CByteQueue q;
    for (std::size_t i = 0; i < CByteQueue::kCapacity; ++i) {
        ASSERT_TRUE(q.Push(static_cast<std::uint8_t>(i)));
    }
    EXPECT_FALSE(q.Push(0xAA));
    EXPECT_EQ(q.Count(), 8191u);
    EXPECT_EQ(q.FreeRoom(), 0u);
    for (std::size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(q.Pop(), static_cast<std::uint8_t>(i));
    }
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(q.Push(0x55));  // across the end of the storage
    }
    EXPECT_EQ(q.Count(), 8191u);
    EXPECT_EQ(q.Pop(), 100);
}

class ReplyAssemblyTest : public testing::Test {
protected:
    explicit ReplyAssemblyTest(CSerialChannel::Variant variant = CSerialChannel::Variant::Debugger)
        : m_channel(m_pipe, variant)
    {
        m_ui.SetOutputSink({});
        m_ui.SetErrorSink({});
        m_log.SetEnabled(true);
        m_channel.SetTrafficLog(&m_log);
        m_channel.SetFaultNotification([this](CSerialChannel::ReaderFault) { ++m_faults; });
    }
    void SetUp() override { ASSERT_TRUE(m_channel.Open("memory", 57600, 0).Ok()); }

    // Feeds the far side's bytes and waits until the reader has assembled them.
    void Arrive(const QByteArray& bytes, Split split = Split::Whole)
    {
        m_pipe.Feed(bytes, split);
        ASSERT_TRUE(m_pipe.WaitUntilDrained());
    }
    // The delivered reply (empty when none), taken as a consumer does.
    QByteArray Take()
    {
        // The text is copied out before Release, because the reader may fill a released slot again
        // at once.
        CReplySlot& slot = m_channel.ReplySlot();
        if (slot.CurrentState() != CReplySlot::Ready) {
            return {};
        }
        const QByteArray text = slot.Text();
        slot.Release();
        return text;
    }
    // Bytes the reader reported dropped in the traffic log (whose DEBUG-tab copy the reader
    // posts to this thread).
    qsizetype DroppedBytes() const
    {
        // Without this the posted copy would still be waiting and the total would be too low. The
        // sum covers the notes since the test began, not since the last call.
        QCoreApplication::processEvents();
        static const QRegularExpression note(QStringLiteral("<Overflow: (\\d+) bytes dropped>"));
        qsizetype total = 0;
        for (auto it = note.globalMatch(m_ui.TabText(IUserInterface::TabDebug)); it.hasNext();) {
            total += it.next().captured(1).toLongLong();
        }
        return total;
    }

    CHeadlessUi m_ui;
    CMemorySerialDevice m_pipe{7};
    CTrafficLog m_log{m_ui};
    std::atomic<int> m_faults{0};
    // Declared last, so it is destroyed first, while the device and the log it was given still
    // exist.
    CSerialChannel m_channel;
};

TEST_F(ReplyAssemblyTest, ReplyIsDeliveredWhenItsLastCharacterArrives)
{
    Arrive("$T00#B4");
    EXPECT_EQ(Take(), "$T00#B4");

    Arrive("$T0");
    EXPECT_EQ(Take(), "");
    Arrive("0#B4");
    EXPECT_EQ(Take(), "$T00#B4");

    for (Split split : {Split::OneByOne, Split::Random}) {
        Arrive("+$T00#B4", split);
        EXPECT_EQ(Take(), "+$T00#B4");
    }
}

TEST_F(ReplyAssemblyTest, BackToBackFramesReachTheConsumerAsOneText)
{
    Arrive("+$OK#9A+$T00#B4");
    EXPECT_EQ(Take(), "+$OK#9A+$T00#B4");

    Arrive("+$OK#9A+$T0");  // the burst ends inside the second frame
    EXPECT_EQ(Take(), "");
    Arrive("0#B4");
    EXPECT_EQ(Take(), "+$OK#9A+$T00#B4");
}

TEST_F(ReplyAssemblyTest, AcknowledgementsAndJunkBeforeTheFrameBelongToIt)
{
    Arrive("\xff junk ++$0123#C6", Split::Random);
    EXPECT_EQ(Take(), "\xff junk ++$0123#C6");
}

TEST_F(ReplyAssemblyTest, ReplyWaitsUntilTheConsumerEmptiesTheSlot)
{
    CReplySlot& slot = m_channel.ReplySlot();
    Arrive("+$OK#9A");
    // Fed without waiting for the drain; the pause below gives the reader time to overwrite the
    // slot if it did not respect the untaken reply.
    m_pipe.Feed("+$T00#B4");
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(slot.Text(), "+$OK#9A");  // not overwritten
    slot.Release();
    ASSERT_EQ(slot.Wait({}, 2000ms), CReplySlot::Outcome::Reply);
    EXPECT_EQ(Take(), "+$T00#B4");
}

TEST_F(ReplyAssemblyTest, TimeOutIsPendingUntilTakenAndALateReplyWinsOverIt)
{
    CReplySlot& slot = m_channel.ReplySlot();
    EXPECT_TRUE(slot.MarkTimedOut());
    EXPECT_EQ(slot.Wait({}, 0ms), CReplySlot::Outcome::TimedOut);
    m_pipe.Feed("+$OK#9A");
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(slot.CurrentState(), CReplySlot::TimedOut);  // the reader waits for it to be taken
    slot.Release();
    ASSERT_EQ(slot.Wait({}, 2000ms), CReplySlot::Outcome::Reply);
    EXPECT_FALSE(slot.MarkTimedOut());  // a reply is waiting: the time-out came too late
    EXPECT_EQ(Take(), "+$OK#9A");
}

// 8185 filler bytes and a 7-byte frame make 8192, one more than the queue holds, so the reader has
// to empty it while bytes still come in. The reply is the tail of the burst, and the rest must be
// counted as dropped.
TEST_F(ReplyAssemblyTest, BurstOf8192BytesPassesWithoutLoss)
{
    QByteArray burst(8192 - 7, 'x');
    burst += "+$OK#9A";
    Arrive(burst);
    const QByteArray reply = Take();
    EXPECT_TRUE(reply.endsWith("+$OK#9A"));
    EXPECT_LE(reply.size(), 1999);
    EXPECT_EQ(DroppedBytes() + reply.size(), 8192);  // every byte was assembled, none lost unseen
    EXPECT_EQ(reply, burst.right(reply.size()));
    EXPECT_EQ(m_faults, 0);  // no "m_QueueRead FULL!"
}

// 5002 bytes come in without a frame end. Two drops of 1999 bytes make 3998 and leave 1004, and
// the next frame adds 7, which gives a reply of 1011.
TEST_F(ReplyAssemblyTest, FrameThatNeverEndsStaysInsideTheBuffer)
{
    Arrive("+$" + QByteArray(5000, 'A'), Split::Random);
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(DroppedBytes(), 3998);
    Arrive("+$OK#9A");
    const QByteArray reply = Take();
    EXPECT_TRUE(reply.endsWith("+$OK#9A"));
    EXPECT_EQ(reply.size(), 5002 - 3998 + 7);
}

class FlashWriterAssemblyTest : public ReplyAssemblyTest {
protected:
    FlashWriterAssemblyTest() : ReplyAssemblyTest(CSerialChannel::Variant::FlashWriter)
    {
        m_channel.SetReplyNotification([this] { ++m_notified; });
    }
    std::atomic<int> m_notified{0};
};

TEST_F(FlashWriterAssemblyTest, FirstReplyIsDeliveredAtOnceAndTheRestWaitsForMoreInput)
{
    Arrive("+$OK#9A+$T00#B4");
    EXPECT_EQ(m_channel.ReplySlot().Text(), "+$OK#9A");
    EXPECT_EQ(m_notified, 1);
    Arrive("x");  // the next arrival assembles what stayed queued, overwriting the untaken reply
    EXPECT_EQ(m_channel.ReplySlot().Text(), "+$T00#B4");
    EXPECT_EQ(m_notified, 2);
}

// A reply of exactly 255 bytes is delivered. With one more byte in front, the first 255 fill the
// buffer before the frame is complete and are dropped, so just the final A is left.
TEST_F(FlashWriterAssemblyTest, RepliesAreAtMost255Bytes)
{
    const QByteArray longest = QByteArray(248, 'a') + "+$OK#9A";
    ASSERT_EQ(longest.size(), 255);
    Arrive(longest, Split::Random);
    EXPECT_EQ(Take(), longest);

    Arrive("b" + longest);  // 256 bytes: cannot be held, dropped
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(DroppedBytes(), 255);
    Arrive("+$OK#9A");
    EXPECT_EQ(Take(), "A+$OK#9A");  // what followed the drop, then the next frame
}

}  // namespace
