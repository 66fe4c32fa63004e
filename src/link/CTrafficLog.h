#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>

class IUserInterface;

// The packet log of the target link: while "View Uart Message" is on, every text sent, every
// reply taken and the sequencer's markers are appended to <system directory>/debug.txt (created
// when missing, never truncated) and to the DEBUG tab. Costs one atomic load while off.
class CTrafficLog {
public:
    static inline const QString kFileName = QStringLiteral("debug.txt");

    explicit CTrafficLog(IUserInterface& ui);

    void SetEnabled(bool on);
    bool Enabled() const { return m_enabled.load(std::memory_order_relaxed); }

    void Write(const QByteArray& text);

    // <system directory>/debug.txt
    static QString Path();
    // A debug session starts with a fresh log.
    static void DeleteFile();

private:
    IUserInterface& m_ui;
    std::atomic<bool> m_enabled{false};
    std::mutex m_fileMutex;  // keeps writes from several threads whole and in order
};
