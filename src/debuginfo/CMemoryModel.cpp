/*
 * Keeps one buffer of target memory for display, editing and saving, together with the start
 * address and area it was read from. Refresh takes these from the address text and the selected
 * area, then fills the buffer at once from the code image or queues read commands, whose data
 * comes in through ReceiveBlock. A typed hex digit changes the buffer and queues a write of that
 * byte. KnownByteCount works out how much of the buffer lies inside the area, which bounds target
 * reads, editing and saving.
 */
#include "debuginfo/CMemoryModel.h"

#include "debuginfo/CLineTable.h"
#include "devices/DeviceTable.h"
#include "host/AtomicFile.h"
#include "host/NumberText.h"
#include "link/ICommandQueue.h"
#include "seam/IUserInterface.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kReadsPerRefresh = CMemoryModel::kBufferBytes / CMemoryModel::kReadBytes;

}  // namespace

CMemoryModel::CMemoryModel(const CLineTable& code, ICommandQueue& queue, IUserInterface& ui,
                           std::function<bool()> sessionActive, std::function<bool()> targetStopped)
    : m_code(code),
      m_queue(queue),
      m_ui(ui),
      m_sessionActive(std::move(sessionActive)),
      m_targetStopped(std::move(targetStopped))
{}

QStringList CMemoryModel::AreaChoices(const QString& deviceOption)
{
    if (RunsFromEmulatorMemory(deviceOption)) {
        return {QStringLiteral("CODE"), QStringLiteral("IDATA")};
    }
    return {QStringLiteral("CODE"), QStringLiteral("IDATA"), QStringLiteral("XDATA")};
}

// Only the selector moves; the bytes and m_readSpace wait for Refresh. An unknown value is ignored
// without a notification.
void CMemoryModel::SelectSpace(int space)
{
    if (space == Code || space == Internal || space == External) {
        m_space = space;
        m_changes.Notify();
    }
}

QString CMemoryModel::AreaName() const
{
    return ReadSpace() == External ? QStringLiteral("XDATA") : QStringLiteral("IDATA");
}

// ---- the address box and the refresh ----

int CMemoryModel::ParseAddress(const QString& text)
{
    // The prefix may stand anywhere in the text but needs a small x: "0x100" and "256" give the
    // same address.
    const qsizetype marker = text.indexOf(u"0x");
    if (marker >= 0) {
        return static_cast<int>(NumberText::ParseHex(QStringView(text).mid(marker + 2)));
    }
    return NumberText::ParseDecimal(text);
}

bool CMemoryModel::EnterAddress()
{
    // Rewrites the text in one form, so 256 becomes 0x100. Nothing is read here; the result tells
    // the caller whether a session is active.
    m_addressText = QString::asprintf("0x%x", static_cast<unsigned>(ParseAddress(m_addressText)));
    m_changes.Notify();
    return m_sessionActive && m_sessionActive();
}

void CMemoryModel::HandleRefreshRequest()
{
    if (m_targetStopped && m_targetStopped()) {
        Refresh();
    }
    // Runs whether or not Refresh did, and after it, since Refresh only queues its target reads.
    m_queue.DispatchNext();
}

void CMemoryModel::Refresh()
{
    // The start address and the area must both be set before KnownByteCount is asked, as it works
    // from them.
    m_startAddress = ParseAddress(m_addressText);
    m_readSpace = m_space;
    if (m_space == Code) {
        for (int i = 0; i < kBufferBytes; ++i) {
            const int byte = m_code.CodeByte(m_startAddress + i);
            m_bytes[static_cast<std::size_t>(i)] =
                byte < 0 ? 0xFF : static_cast<std::uint8_t>(byte);
        }
        m_changes.Notify();
        return;
    }
    if (KnownByteCount() == 0) {
        m_bytes = {};  // nothing of the area is in view: no read
        m_changes.Notify();
        return;
    }
    // No notification yet: the old bytes stay until ReceiveBlock replaces them.
    QueueTargetReads(m_space == External ? "mX" : "mI");
}

// One start, continues and one finish: the sequencer joins their replies. Only chunks with
// bytes in the area are read (at least two: a start and a finish).
void CMemoryModel::QueueTargetReads(const char* readCommand)
{
    // Rounds up to whole chunks; a single known byte needs one chunk, which is raised to two.
    const int reads =
        std::max(2, std::min(kReadsPerRefresh, (KnownByteCount() + kReadBytes - 1) / kReadBytes));
    for (int i = 0; i < reads; ++i) {
        const char* step = i == 0 ? "start" : i == reads - 1 ? "finish" : "continue";
        m_queue.QueueCommand(
            QString::asprintf("protocol %s %s,%4.4X,%4.4X\r\n", step, readCommand,
                              static_cast<unsigned>(m_startAddress + i * kReadBytes),
                              static_cast<unsigned>(kReadBytes)));
    }
}

// The block brings no address or area with it, so it is taken as the answer to the latest Refresh.
void CMemoryModel::ReceiveBlock(const Buffer& block)
{
    m_bytes = block;
    m_changes.Notify();
}

void CMemoryModel::Clear()
{
    m_bytes = {};
    m_readSpace = -1;
    m_changes.Notify();
}

// ---- editing ----

bool CMemoryModel::IsEditable() const
{
    return m_sessionActive && m_sessionActive();
}

void CMemoryModel::SetCursor(int offset, bool lowNibble)
{
    if (offset >= 0 && offset < kBufferBytes) {
        m_cursor = offset;
        m_lowNibble = lowNibble;
        m_changes.Notify();
    }
}

bool CMemoryModel::IsByteKnown(int offset) const
{
    return offset >= 0 && offset < KnownByteCount();
}

int CMemoryModel::KnownByteCount() const
{
    const int end = ReadSpace() == Internal ? 0x100 : 0x10000;
    // An IDATA start of 0xF0 leaves 0x100 - 0xF0 = 16 known bytes, if the buffer holds that many;
    // a start at or past the end gives 0.
    return std::clamp(end - m_startAddress, 0, static_cast<int>(kBufferBytes));
}

// The byte goes to the area it was read from, whatever the selector shows now.
bool CMemoryModel::TypeCharacter(QChar c)
{
    const int digit = NumberText::HexDigitValue(c);
    if (digit < 0 || !IsEditable() || !IsByteKnown(m_cursor)) {
        return false;
    }
    std::uint8_t& byte = m_bytes[static_cast<std::size_t>(m_cursor)];
    // Typing A over 0x3C gives 0xAC on the high digit and 0x3A on the low one. The whole byte is
    // sent after each digit, so a two-digit entry makes two writes.
    byte = m_lowNibble ? static_cast<std::uint8_t>((byte & 0xF0) | digit)
                       : static_cast<std::uint8_t>((byte & 0x0F) | (digit << 4));
    // Indexed by area, so the letters must follow the numbering of Code, Internal and External.
    static constexpr char kLetters[] = {'C', 'I', 'X'};
    m_queue.QueueCommand(QStringLiteral("WriteBytes,%1,%2,%3")
                             .arg(QChar(kLetters[ReadSpace()]))
                             .arg(m_startAddress + m_cursor, 4, 16, QChar(u'0'))
                             .arg(byte, 2, 16, QChar(u'0')));
    m_queue.DispatchNext();
    if (!m_lowNibble) {
        m_lowNibble = true;
    } else if (m_cursor + 1 < kBufferBytes) {
        m_cursor += 1;
        m_lowNibble = false;
    } else {
        // At the last byte the cursor stays and returns to the high digit.
        m_lowNibble = false;
    }
    m_changes.Notify();
    return true;
}

// ---- Save Memory ----

bool CMemoryModel::CanSaveMemory() const
{
    return m_sessionActive && m_sessionActive() && m_targetStopped && m_targetStopped();
}

bool CMemoryModel::CheckSaveArea() const
{
    // Goes by the area the bytes came from, since those are the bytes that would be saved.
    if (ReadSpace() == Code) {
        m_ui.MessageBox(QStringLiteral("Code Area not supported."));
        return false;
    }
    return true;
}

QString CMemoryModel::SuggestedSaveName(const QDateTime& now) const
{
    const QDate date = now.date();
    const QTime time = now.time();
    // Zero-padded fields from year down to second make the names of one area sort by date and
    // time.
    return QString::asprintf("%s_%4.4d_%2.2d_%2.2d_%2.2d_%2.2d_%2.2d.txt", qPrintable(AreaName()),
                             date.year(), date.month(), date.day(), time.hour(), time.minute(),
                             time.second());
}

QByteArray CMemoryModel::SaveText(const QString& fileName) const
{
    // The range ends at the last known byte: 16 known bytes from 0x00F0 give [00F0 ~ 00FF].
    QString text = fileName + u' ' + AreaName() +
                   QString::asprintf(" [%4.4X ~ %4.4X]\r\n", static_cast<unsigned>(m_startAddress),
                                     static_cast<unsigned>(m_startAddress + KnownByteCount() - 1));
    for (int i = 0; i < KnownByteCount(); ++i) {
        if (i % kBytesPerRow == 0) {
            text += QString::asprintf("\r\n0x%4.4X:", static_cast<unsigned>(m_startAddress + i));
        }
        text += QString::asprintf(" %2.2X", m_bytes[static_cast<std::size_t>(i)]);
    }
    return text.toLocal8Bit();
}

// Neither CanSaveMemory nor CheckSaveArea is consulted here, so they are for the caller to ask
// first. A failed write has already been shown to the user when this returns false.
bool CMemoryModel::SaveMemory(const QString& path) const
{
    QString error;
    if (!Host::WriteFileAtomically(path, SaveText(path), &error,
                                   Host::ENonRegularFile::WriteThrough)) {
        m_ui.MessageBox(QStringLiteral("Cannot write %1: %2").arg(path, error));
        return false;
    }
    return true;
}
