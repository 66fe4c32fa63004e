#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// A pseudo-terminal pair whose slave end stands for a serial port: the code under test opens
// SlavePath() like any port, and whoever plays the far side of the wire (a scripted peer in the
// tests and benchmarks) reads and writes the master end. The slave is held open from creation
// on, so the master never sees a hang-up while the near side closes and reopens the port.
class CSerialPseudoTerminal {
public:
    CSerialPseudoTerminal() = default;
    ~CSerialPseudoTerminal();
    CSerialPseudoTerminal(const CSerialPseudoTerminal&) = delete;
    CSerialPseudoTerminal& operator=(const CSerialPseudoTerminal&) = delete;

    bool Open();
    bool IsOpen() const { return m_master >= 0; }
    QString SlavePath() const { return m_slavePath; }

    // Far side: waits up to timeoutMs for input, then returns everything waiting (empty on
    // time-out, Interrupt or hang-up). A negative time-out waits without limit.
    QByteArray Read(int timeoutMs);
    // Far side: writes all bytes (false when the pair is gone or Interrupt was called).
    bool Write(const QByteArray& bytes);
    // Releases a Read or Write blocked in another thread; later calls return at once.
    void Interrupt();

    // Closes the master: the near side sees its device go away, as with an unplugged adapter.
    // Call it from the thread that reads and writes the far side, or once that thread is done.
    void HangUp();

private:
    int m_master = -1;
    int m_heldSlave = -1;
    int m_interrupt = -1;
    std::atomic<bool> m_interrupted{false};
    QString m_slavePath;
};
