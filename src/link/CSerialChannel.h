#pragma once

#include "link/CByteQueue.h"
#include "link/CReplyAssembler.h"
#include "link/CReplySlot.h"
#include "link/PortOpenResult.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CTrafficLog;
class ISerialDevice;

// The only path to the emulator: opens a port, runs one reader thread (ThreadWatchComm) that
// drains the port into m_QueueRead and cuts the stream into replies, and hands each reply to one
// consumer through the reply slot. Writes are synchronous. The channel knows nothing of commands.
//
// The channel shows nothing itself: Open returns what failed and why, and a failure of the
// reader is passed to the fault notification; the owner reports them to the user.
//
// Two variants share the class. Debugger (the IDE): DTR and RTS are raised, a write may take
// 1000 ms per byte plus 1000 ms, reads take up to 4096 bytes, replies of up to 1999 bytes are
// delivered once the slot is free. Flash writer: modem lines are left alone, the write time-out
// follows the rate, reads take up to 2048 bytes, replies of up to 255 bytes are delivered at
// once, overwriting the slot, and the reply notification is called for each.
class CSerialChannel {
public:
    enum class Variant { Debugger, FlashWriter };

    // What went wrong on the reader thread.
    enum class ReaderFault {
        WaitFailed,  // the wait for input failed: the reader has ended
        QueueFull,   // a read did not fit into m_QueueRead: its bytes were dropped
    };
    using FaultNotification = std::function<void(ReaderFault)>;

    // The messages the owner shows for the reader's faults.
    static inline const QString kThreadError =
        QStringLiteral("Error while creating ThreadWatchComm, ");
    static inline const QString kQueueFull = QStringLiteral("m_QueueRead FULL!");

    // Traffic-log notes of the reader.
    static inline const QByteArray kLostNote = QByteArrayLiteral("<Port lost>");
    static QByteArray OverflowNote(std::size_t droppedBytes);

    // Uses a termios device of its own.
    explicit CSerialChannel(Variant variant = Variant::Debugger);
    // Uses the given device (which must outlive the channel).
    explicit CSerialChannel(ISerialDevice& device, Variant variant = Variant::Debugger);
    ~CSerialChannel();
    CSerialChannel(const CSerialChannel&) = delete;
    CSerialChannel& operator=(const CSerialChannel&) = delete;

    // portName is a device path (COM names are mapped by the caller); portNumber is only stored.
    // A failure comes back with its kind and errno, and leaves nothing open.
    PortOpenResult Open(const QString& portName, int baud, int portNumber);
    // Stops the reader and closes the port. Does not wait for the reader thread, which ends on
    // its own at once; the next Open or the destructor collects it.
    void Close();
    // Blocks until written or failed; the count written (0 on failure).
    std::size_t Write(const std::uint8_t* bytes, std::size_t count);
    // Returns what is waiting without waiting for more (the reader's read).
    std::size_t Read(std::uint8_t* buffer, std::size_t max);

    bool Running() const { return m_running.load(); }
    Variant ChannelVariant() const { return m_variant; }
    QString PortName() const;
    int PortNumber() const { return m_portNumber.load(); }

    CReplySlot& ReplySlot() { return m_slot; }
    // Start of a conversation: the assembly state and the reply slot back to zero.
    void ResetReplyState();

    // Where the reader notes dropped text and a lost device (none: not noted). The log must
    // outlive the channel.
    void SetTrafficLog(CTrafficLog* log) { m_log = log; }
    // Flash writer: called on the reader thread after each delivered reply; the receiver posts
    // it on to its own thread.
    void SetReplyNotification(std::function<void()> notify);
    // Called on the reader thread, under the channel's lock (so it is never called once it has
    // been replaced): it must not block, and posts the report on to the thread that shows it.
    void SetFaultNotification(FaultNotification notify);

private:
    CSerialChannel(std::unique_ptr<ISerialDevice> own, ISerialDevice* device, Variant variant);
    void ThreadWatchComm();
    // Reads everything waiting and assembles it; false when the device went away.
    bool DrainAndAssemble(std::uint8_t* buffer, std::size_t chunk);
    void Assemble();
    void Deliver(const QByteArray& reply);
    void NoteLost();
    void Notify(ReaderFault fault);
    void JoinReader();

    std::unique_ptr<ISerialDevice> m_ownDevice;
    ISerialDevice& m_device;
    const Variant m_variant;

    mutable std::mutex m_nameMutex;
    QString m_portName;
    std::atomic<int> m_portNumber{0};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_lostNoted{false};
    std::thread m_reader;

    CByteQueue m_QueueRead;  // the reader's alone: filled and drained on its thread
    std::mutex m_assemblyMutex;
    CReplyAssembler m_assembler;
    CReplySlot m_slot;
    std::atomic<CTrafficLog*> m_log{nullptr};
    std::mutex m_notifyMutex;
    std::function<void()> m_notify;
    FaultNotification m_faultNotify;
};
