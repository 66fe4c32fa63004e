#pragma once

#include "link/CUiThread.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <deque>
#include <mutex>

class IUserInterface;

// The packet log of the target link: while "View Uart Message" is on, every text sent, every
// reply taken and the sequencer's markers are appended to <system directory>/debug.txt (created
// when missing, never truncated) and to the DEBUG tab.
//
// Whether on or off, the last entries are kept in a small ring. When a session ends on a
// communication failure while the log is off, the ring and a closing line naming the failure
// are written to the file, so the frames that led to it can still be read; while it is on they
// are there already.
//
// Threads: Write from the sequencer worker or the user-interface thread; WriteFromReader from
// the serial reader, which must not call the user interface: its DEBUG-tab copy is posted to the
// user-interface thread. Create the log on the user-interface thread.
class CTrafficLog {
public:
    static inline const QString kFileName = QStringLiteral("debug.txt");
    static constexpr std::size_t kRingEntries = 64;

    explicit CTrafficLog(IUserInterface& ui);

    void SetEnabled(bool on);
    bool Enabled() const { return m_enabled.load(std::memory_order_relaxed); }

    void Write(const QByteArray& text);
    void WriteFromReader(const QByteArray& text);

    // A session ended on a communication failure: while the log is off, the ring and the line
    // "<Session failed: " + reason + ">" go to the file. The ring is emptied either way.
    void WriteFailure(const QByteArray& reason);
    // A new session starts: what the ring holds belongs to the last one.
    void ClearRing();
    QByteArray RingText() const;

    // <system directory>/debug.txt
    static QString Path();
    // A debug session starts with a fresh log.
    static void DeleteFile();

private:
    void Keep(const QByteArray& text);
    bool AppendToFile(const QByteArray& text);

    IUserInterface& m_ui;
    CUiThread m_uiThread;
    std::atomic<bool> m_enabled{false};
    mutable std::mutex m_mutex;  // keeps entries whole and in order, in the ring and the file
    std::deque<QByteArray> m_ring;
};
