#pragma once

#include "debuginfo/CChangeNotifier.h"
#include "link/ITargetViews.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

class CLineTable;
class ICommandQueue;
class IUserInterface;

// The contents of the memory window without its widgets: the area selector (CODE, IDATA,
// XDATA), the address box, and a hex view of 512 bytes, 16 per row, based at the start address
// of the last refresh. CODE is read from the session's code image; IDATA and XDATA by sixteen
// chunked reads through the command queue, whose joined reply the sequencer hands back as one
// block (ReceiveBlock).
//
// Two questions are asked of the session, each a function so that the owner answers from its
// own state when asked: `sessionActive` (a workspace is open and a debug session runs: editing
// and the refresh on Enter need it) and `targetStopped` (the target is stopped).
//
// User-interface thread only.
class CMemoryModel : public IMemoryWindow {
public:
    static constexpr int kBufferBytes = 512;
    static constexpr int kBytesPerRow = 16;
    static constexpr int kRowCount = kBufferBytes / kBytesPerRow;
    static constexpr int kReadBytes = 32;  // one chunk of a target read
    using Buffer = std::array<std::uint8_t, kBufferBytes>;

    CMemoryModel(const CLineTable& code, ICommandQueue& queue, IUserInterface& ui,
                 std::function<bool()> sessionActive, std::function<bool()> targetStopped);

    // ---- the area selector ----
    // "CODE", "IDATA", "XDATA" in selector order; ZenVA1.1 has no third memory space.
    static QStringList AreaChoices(const QString& deviceOption);
    // Code, Internal or External (others are ignored). Changing the area refreshes nothing.
    void SelectSpace(int space);
    int SelectedSpace() const override { return m_space; }

    // ---- the address box ----
    QString AddressText() const { return m_addressText; }
    void SetAddressText(const QString& text) { m_addressText = text; }
    // Hexadecimal after a "0x" anywhere in the text, else decimal; no number reads 0.
    static int ParseAddress(const QString& text);
    // Enter in the address box: rewrites it as "0x%x". True when the window should post itself
    // a refresh request (HandleRefreshRequest), which it does only while a session is active.
    bool EnterAddress();
    // The posted request: refreshes if the target is stopped, then starts the sequencer.
    void HandleRefreshRequest();

    // Reads the start address from the box and refills the view (CODE) or queues the reads
    // (IDATA, XDATA) whose joined reply arrives through ReceiveBlock.
    void Refresh();
    void ReceiveBlock(const Buffer& block) override;
    // The bytes as before any refresh (a new project); the area and the address box stay.
    void Clear();

    // ---- the hex view ----
    int StartAddress() const { return m_startAddress; }
    // The area the bytes were read from, which edits and saves use (the selector may have
    // changed since: changing it refreshes nothing); the selector's before the first refresh.
    int ReadSpace() const { return m_readSpace < 0 ? m_space : m_readSpace; }
    // Whether the byte at an offset exists in that area: IDATA ends at 0xFF, so the rows past it
    // show as absent and take no edits.
    bool IsByteKnown(int offset) const;
    // The bytes of the view that exist in the read area.
    int KnownByteCount() const;
    const Buffer& Bytes() const { return m_bytes; }
    // Typed digits change memory only while a session is active.
    bool IsEditable() const;
    // Puts the cursor on a byte (0..511), on its high nibble unless told otherwise.
    void SetCursor(int offset, bool lowNibble = false);
    int CursorOffset() const { return m_cursor; }
    bool CursorOnLowNibble() const { return m_lowNibble; }
    // A typed character: a hexadecimal digit replaces the nibble under the cursor, queues
    // "MemoryWrite,<address>,<value>" (decimal) and starts the sequencer; the cursor goes to the
    // low nibble, then to the next byte's high nibble (it stays on the last byte). False when
    // nothing changed.
    bool TypeCharacter(QChar c);

    // Notified after the bytes, their base, the cursor or the address text changed.
    CChangeNotifier& Changes() { return m_changes; }

    // ---- Save Memory ----
    // The menu command's enabling: a session is active and the target is stopped (the
    // workspace being open is the caller's part).
    bool CanSaveMemory() const;
    // First step: false, after telling the user, when the area cannot be saved (CODE).
    bool CheckSaveArea() const;
    // The name the save dialog suggests, from the local time given.
    QString SuggestedSaveName(const QDateTime& now) const;
    // The file's contents, with fileName in its first line.
    QByteArray SaveText(const QString& fileName) const;
    // Writes the file atomically (replacing one that is there), with the path as chosen in its
    // first line; tells the user and returns false when it cannot be written.
    bool SaveMemory(const QString& path) const;

private:
    QString AreaName() const;
    void QueueTargetReads(const char* readCommand);

    const CLineTable& m_code;
    ICommandQueue& m_queue;
    IUserInterface& m_ui;
    std::function<bool()> m_sessionActive;
    std::function<bool()> m_targetStopped;

    int m_space = Code;
    int m_readSpace = -1;
    QString m_addressText;
    int m_startAddress = 0;
    Buffer m_bytes{};
    int m_cursor = 0;
    bool m_lowNibble = false;
    CChangeNotifier m_changes;
};
