/*
 * Moves bytes between a serial device and the code that waits for replies. Open starts a reader
 * thread that loops over WaitForInput, DrainAndAssemble, Assemble and Deliver, so a byte goes from
 * the device through m_QueueRead and m_assembler into m_slot, while Write goes straight to the
 * device on the caller's thread. m_running is the stop flag: it is cleared first, then the device
 * is closed and the slot woken, because the reader can be blocked in either place, and only then
 * is the thread joined.
 */
#include "link/CSerialChannel.h"

#include "host/CSerialDevice.h"
#include "link/CTrafficLog.h"

#include <cerrno>
#include <system_error>
#include <vector>

namespace {

constexpr std::size_t kDebuggerSlotBytes = 2000;
constexpr std::size_t kFlashWriterSlotBytes = 300;

CReplyAssembler::Variant AssemblerVariant(CSerialChannel::Variant v)
{
    return v == CSerialChannel::Variant::Debugger ? CReplyAssembler::Variant::Debugger
                                                  : CReplyAssembler::Variant::FlashWriter;
}

}  // namespace

QByteArray CSerialChannel::OverflowNote(std::size_t droppedBytes)
{
    return "<Overflow: " + QByteArray::number(static_cast<qulonglong>(droppedBytes)) +
           " bytes dropped>";
}

CSerialChannel::CSerialChannel(Variant variant)
    : CSerialChannel(std::make_unique<CSerialDevice>(), nullptr, variant)
{}

CSerialChannel::CSerialChannel(ISerialDevice& device, Variant variant)
    : CSerialChannel(nullptr, &device, variant)
{}

// The public constructors pass exactly one of own and device. m_ownDevice must stay declared
// before m_device, since members are initialised in declaration order and the reference may bind
// to the object it owns.
CSerialChannel::CSerialChannel(std::unique_ptr<ISerialDevice> own, ISerialDevice* device,
                               Variant variant)
    : m_ownDevice(std::move(own)),
      m_device(device != nullptr ? *device : *m_ownDevice),
      m_variant(variant),
      m_assembler(AssemblerVariant(variant)),
      m_slot(variant == Variant::Debugger ? kDebuggerSlotBytes : kFlashWriterSlotBytes)
{}

CSerialChannel::~CSerialChannel()
{
    Close();
    JoinReader();
}

QString CSerialChannel::PortName() const
{
    std::lock_guard lock(m_nameMutex);
    return m_portName;
}

void CSerialChannel::JoinReader()
{
    if (!m_reader.joinable()) {
        return;
    }
    if (m_reader.get_id() == std::this_thread::get_id()) {
        m_reader.detach();  // closed from its own callback: it ends right after
    } else {
        m_reader.join();
    }
}

PortOpenResult CSerialChannel::Open(const QString& portName, int baud, int portNumber)
{
    // m_running stays true when the reader ends by itself on a fault, so this also cleans up after
    // a lost port. Without the close and the wake, JoinReader could block for ever.
    if (m_running) {
        m_running = false;
        m_device.Close();
        m_slot.Wake();
    }
    JoinReader();
    m_portNumber = portNumber;
    {
        std::lock_guard lock(m_nameMutex);
        m_portName = portName;
    }

    SerialLineSettings settings;
    settings.baud = baud;
    if (m_variant == Variant::FlashWriter) {
        settings.raiseModemLines = false;
        // Integer division: 9600 baud gives 2 ms per byte, 19200 gives 1, and faster rates give 0.
        // The test keeps a rate of 0 from dividing by zero.
        settings.writeTimeoutPerByteMs = baud > 0 ? 19200 / baud : 0;
        settings.writeTimeoutConstantMs = 0;
    }
    errno = 0;
    const SerialOpenResult result = m_device.Open(portName, settings);
    // The device's own record of the failed call; errno only from a device that keeps none (a
    // test double): errno may be changed by whatever ran after the call that failed.
    const int error = result.error != 0 ? result.error : errno;
    const PortOpenResult opened = PortOpenResult::FromDevice(result.status, error);
    if (!opened.Ok()) {
        return opened;
    }

    m_QueueRead.Clear();
    m_lostNoted = false;
    m_slot.Reset();
    // Set before the thread starts, or its loop could see false and end at once.
    m_running = true;
    try {
        m_reader = std::thread(&CSerialChannel::ThreadWatchComm, this);
    } catch (const std::system_error& e) {
        // m_running is already true here, so Close gets past its flash writer check and does close
        // the device.
        Close();
        return {PortOpenResult::Failure::ThreadFailed, e.code().value()};
    }
    return {};
}

void CSerialChannel::Close()
{
    if (m_variant == Variant::FlashWriter && !m_running) {
        return;
    }
    m_running = false;
    m_device.Close();  // releases the reader's wait at once
    m_slot.Wake();     // and a reader waiting for the slot to empty
}

std::size_t CSerialChannel::Write(const std::uint8_t* bytes, std::size_t count)
{
    const SerialTransfer t = m_device.Write(bytes, count);
    if (t.lost) {
        NoteLost();
    }
    return t.count;
}

std::size_t CSerialChannel::Read(std::uint8_t* buffer, std::size_t max)
{
    const SerialTransfer t = m_device.Read(buffer, max);
    if (t.lost) {
        NoteLost();
    }
    return t.count;
}

void CSerialChannel::ResetReplyState()
{
    {
        std::lock_guard lock(m_assemblyMutex);
        m_assembler.Reset();
    }
    m_slot.Reset();
    if (m_lostNoted) {
        m_slot.MarkLost();  // a device that went away stays gone until the next Open
    }
}

void CSerialChannel::SetReplyNotification(std::function<void()> notify)
{
    std::lock_guard lock(m_notifyMutex);
    m_notify = std::move(notify);
}

void CSerialChannel::SetFaultNotification(FaultNotification notify)
{
    std::lock_guard lock(m_notifyMutex);
    m_faultNotify = std::move(notify);
}

void CSerialChannel::Notify(ReaderFault fault)
{
    std::lock_guard lock(m_notifyMutex);
    if (m_faultNotify) {
        m_faultNotify(fault);
    }
}

void CSerialChannel::NoteLost()
{
    CTrafficLog* log = m_log.load();
    // Callers of Write and the reader can both find the port lost; the exchange lets just the
    // first one after an Open log it.
    if (!m_lostNoted.exchange(true) && log != nullptr) {
        log->WriteFromReader(kLostNote);
    }
    m_slot.MarkLost();
}

void CSerialChannel::ThreadWatchComm()
{
    const std::size_t chunk = m_variant == Variant::Debugger ? 4096 : 2048;
    std::vector<std::uint8_t> buffer(chunk);
    while (m_running) {
        const SerialWait wait = m_device.WaitForInput();
        // The flag is tested again after the wait, so closing the port during the wait ends the
        // loop without being noted as a loss.
        if (!m_running || wait == SerialWait::Released) {
            break;
        }
        if (wait == SerialWait::Error) {
            Notify(ReaderFault::WaitFailed);
            break;
        }
        if (wait == SerialWait::Lost || !DrainAndAssemble(buffer.data(), chunk)) {
            NoteLost();
            break;
        }
    }
}

// Reads are sized to the queue's free room and the queue is assembled whenever it fills, so a
// burst of any length passes without loss; "m_QueueRead FULL!" guards the invariant only.
bool CSerialChannel::DrainAndAssemble(std::uint8_t* buffer, std::size_t chunk)
{
    for (;;) {
        // With a full queue the read size below would be 0, and a count of 0 would end the loop as
        // if the port were drained.
        if (m_QueueRead.FreeRoom() == 0) {
            Assemble();
            continue;
        }
        const SerialTransfer t = m_device.Read(buffer, std::min(chunk, m_QueueRead.FreeRoom()));
        for (std::size_t i = 0; i < t.count; ++i) {
            if (!m_QueueRead.Push(buffer[i])) {
                Notify(ReaderFault::QueueFull);
                break;
            }
        }
        // Bytes that came with the loss are already queued, so they are assembled before the
        // caller marks the port lost.
        if (t.lost) {
            Assemble();
            return false;
        }
        if (t.count == 0) {
            break;
        }
    }
    Assemble();
    return true;
}

void CSerialChannel::Assemble()
{
    CReplyAssembler::Result result;
    {
        // The lock ends before Deliver, which may block until the slot empties; holding it that
        // long would stall ResetReplyState, which takes the same lock before it resets the slot.
        std::lock_guard lock(m_assemblyMutex);
        result = m_assembler.Run(m_QueueRead);
    }
    CTrafficLog* log = m_log.load();
    if (result.droppedBytes != 0 && log != nullptr) {
        log->WriteFromReader(OverflowNote(result.droppedBytes));
    }
    if (result.reply) {
        Deliver(*result.reply);
    }
}

void CSerialChannel::Deliver(const QByteArray& reply)
{
    if (m_variant == Variant::FlashWriter) {
        m_slot.Deliver(reply);
        std::function<void()> notify;
        {
            // The call is made on a copy outside the lock, so the receiver may replace the
            // notification from within it; a call already copied can still arrive after a
            // replacement.
            std::lock_guard lock(m_notifyMutex);
            notify = m_notify;
        }
        if (notify) {
            notify();
        }
        return;
    }
    // The previous reply (or a pending time-out) must be taken first.
    if (m_slot.WaitUntilEmpty([this] { return !m_running.load(); })) {
        m_slot.Deliver(reply);
    }
}
