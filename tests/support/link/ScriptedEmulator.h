#pragma once

#include "host/CSerialPseudoTerminal.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace LinkTest {

// The far side of the wire, scripted: it reads frames from the master end of a pseudo-terminal
// and answers them as the emulator would. Frames are "+$payload#cc"; it checks their checksum
// itself and records each payload ("BADSUM:" + payload when the sum is wrong). Download streams
// ("+$TC"/"+$TD", raw records, "#cc") are recorded as "TC"/"TD" + ":" + the raw bytes in hex +
// "#cc" and answered "+$OK#9A".
//
// Default answers: "s" and "k" a stop ("+$T00#B4"); "pc" the program counter; "g" sixteen
// register bytes; "mI"/"mX" reads the bytes (address + i) & 0xFF; anything else "+$OK#9A".
// With a line rate set, answers are paced like a real line: a request of n bytes takes n byte
// times (10 bits each) to arrive, and each answer byte leaves one byte time after the previous.
class CScriptedEmulator {
public:
    CScriptedEmulator();
    ~CScriptedEmulator();

    bool Start();
    QString PortPath() const { return m_pty.SlavePath(); }

    // An exact payload gets this answer instead (an empty answer: silence).
    void SetAnswer(const QByteArray& payload, const QByteArray& answer);
    void SetProgramCounter(int pc);
    // Paces answers at this rate (0: as fast as the terminal goes).
    void SetLineRate(int baud) { m_baud = baud; }
    // After answering this payload the far side hangs up (an unplugged adapter).
    void HangUpAfter(const QByteArray& payload);
    // Sends bytes on its own (a stop of the running target).
    void SendUnasked(const QByteArray& bytes);

    // How late, on average, the last byte of a paced answer left against its schedule (the
    // peer's own pacing error, which a round-trip measurement includes).
    std::chrono::microseconds MeanPacingLateness() const;

    QList<QByteArray> Payloads() const;
    bool WaitForPayloads(qsizetype count, int timeoutMs = 10000) const;

    static QByteArray Frame(const QByteArray& payload);
    static QByteArray MemoryAnswer(int address, int size);

private:
    void Run();
    void Consume(char c);
    void Complete(const QByteArray& record, const QByteArray& answerTo);
    QByteArray AnswerFor(const QByteArray& payload) const;
    void Send(const QByteArray& answer, std::size_t requestBytes);

    CSerialPseudoTerminal m_pty;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_baud{0};

    // parser state (peer thread only)
    enum class State {
        Idle,
        Payload,
        Sum1,
        Sum2,
        Record,
        RecordSum1,
        RecordSum2
    } m_state = State::Idle;
    QByteArray m_payload;
    QByteArray m_sum;
    QByteArray m_raw;
    int m_recordLeft = -1;  // bytes left of the record being read; -1 at a record start
    std::size_t m_frameBytes = 0;
    std::chrono::steady_clock::time_point m_frameStart;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    QList<QByteArray> m_payloads;
    std::map<QByteArray, QByteArray> m_answers;
    QByteArray m_hangUpAfter;
    QByteArray m_unasked;
    int m_pc = 0x0123;
    std::atomic<long long> m_latenessUs{0};
    std::atomic<long long> m_pacedAnswers{0};
};

}  // namespace LinkTest
