/*
 * Plays the emulator's side of a serial link on its own thread. Run reads bytes from the
 * pseudo-terminal and feeds them one by one to the state machine in Consume; a finished frame goes
 * to Complete, which picks the answer, records the payload, wakes waiting tests and sends. The
 * test thread scripts answers and reads the record meanwhile, so what both sides touch is either
 * atomic or guarded by m_mutex. The parser fields have no lock, as only the peer thread uses them.
 */
#include "support/link/ScriptedEmulator.h"

namespace LinkTest {

namespace {

QByteArray Hex2(int v)
{
    // Only the low byte counts: 0x1F4 gives "F4", and 5 gives "05".
    return QByteArray::number(v & 0xFF, 16).toUpper().rightJustified(2, '0');
}

}  // namespace

CScriptedEmulator::CScriptedEmulator() = default;

CScriptedEmulator::~CScriptedEmulator()
{
    // The flag falls before the interrupt, so that the loop finds it cleared when its read
    // returns. The thread is joinable only if Start succeeded, and it must be joined before the
    // members it uses are destroyed.
    m_running = false;
    m_pty.Interrupt();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool CScriptedEmulator::Start()
{
    if (!m_pty.Open()) {
        return false;
    }
    // Set before the thread exists: Run would otherwise find the flag false and end at once.
    m_running = true;
    m_thread = std::thread(&CScriptedEmulator::Run, this);
    return true;
}

QByteArray CScriptedEmulator::Frame(const QByteArray& payload)
{
    // The sum covers the payload alone, not '+', '$' or '#'. For "OK" it is 0x4F + 0x4B = 0x9A,
    // hence "+$OK#9A".
    int sum = 0;
    for (const char c : payload) {
        sum += static_cast<unsigned char>(c);
    }
    return "+$" + payload + "#" + Hex2(sum);
}

QByteArray CScriptedEmulator::MemoryAnswer(int address, int size)
{
    // Each byte is the low byte of its own address, so a test can tell where data came from:
    // address 0xFE and size 4 give FE FF 00 01.
    QByteArray hex;
    for (int i = 0; i < size; ++i) {
        hex += Hex2(address + i);
    }
    return Frame(hex);
}

void CScriptedEmulator::SetAnswer(const QByteArray& payload, const QByteArray& answer)
{
    std::lock_guard lock(m_mutex);
    m_answers[payload] = answer;
}

void CScriptedEmulator::SetProgramCounter(int pc)
{
    std::lock_guard lock(m_mutex);
    m_pc = pc;
}

void CScriptedEmulator::HangUpAfter(const QByteArray& payload)
{
    std::lock_guard lock(m_mutex);
    m_hangUpAfter = payload;
}

void CScriptedEmulator::SendUnasked(const QByteArray& bytes)
{
    std::lock_guard lock(m_mutex);
    m_unasked += bytes;
}

QList<QByteArray> CScriptedEmulator::Payloads() const
{
    std::lock_guard lock(m_mutex);
    return m_payloads;
}

bool CScriptedEmulator::WaitForPayloads(qsizetype count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // The wait releases the mutex, so Complete can add payloads meanwhile. The result is the
    // condition itself: false means that the time ran out with too few payloads.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_payloads.size() >= count; });
}

QByteArray CScriptedEmulator::AnswerFor(const QByteArray& payload) const
{
    std::lock_guard lock(m_mutex);
    // Scripted answers come before the defaults, so a test can override even "s" or "pc". An empty
    // one is returned as it is, and Complete then sends nothing.
    if (auto it = m_answers.find(payload); it != m_answers.end()) {
        return it->second;
    }
    if (payload == "s" || payload == "k") {
        return "+$T00#B4";
    }
    if (payload == "pc") {
        return Frame(QByteArray::number(m_pc, 16).toUpper().rightJustified(4, '0'));
    }
    if (payload == "g") {
        return MemoryAnswer(0x80, 16);
    }
    if (payload.size() == 12 && (payload.startsWith("mI,") || payload.startsWith("mX,"))) {
        // Both numbers are four hex digits at fixed places: "mI,0010,0020" reads 32 bytes from
        // address 16.
        return MemoryAnswer(payload.mid(3, 4).toInt(nullptr, 16),
                            payload.mid(8, 4).toInt(nullptr, 16));
    }
    return "+$OK#9A";
}

void CScriptedEmulator::Send(const QByteArray& answer, std::size_t requestBytes)
{
    // Read once, so that a rate changed by the test meanwhile does not alter an answer already
    // under way.
    const int baud = m_baud;
    if (baud <= 0) {
        m_pty.Write(answer);
        return;
    }
    // Byte k of the answer has fully arrived (start, 8 data, stop bit) at this time.
    const auto byteTime = std::chrono::nanoseconds(10'000'000'000LL / baud);
    // Times are absolute, counted from the first byte of the request, so one late wake-up does not
    // push back the rest. At 115200 baud a byte takes 86805 ns; after the 6 bytes of "+$s#73" the
    // first answer byte is due at 7 byte times.
    auto due = m_frameStart + byteTime * static_cast<long long>(requestBytes);
    for (const char c : answer) {
        due += byteTime;
        std::this_thread::sleep_until(due);
        m_pty.Write(QByteArray(1, c));
    }
    const auto late = std::chrono::steady_clock::now() - due;
    m_latenessUs += std::chrono::duration_cast<std::chrono::microseconds>(late).count();
    ++m_pacedAnswers;
}

std::chrono::microseconds CScriptedEmulator::MeanPacingLateness() const
{
    const long long n = m_pacedAnswers;
    return std::chrono::microseconds(n == 0 ? 0 : m_latenessUs / n);
}

void CScriptedEmulator::Complete(const QByteArray& record, const QByteArray& answerTo)
{
    // AnswerFor takes m_mutex itself, and the mutex is not recursive, so this call must stay
    // outside the lock below.
    const QByteArray answer = AnswerFor(answerTo);
    bool hangUp;
    {
        std::lock_guard lock(m_mutex);
        m_payloads << record;
        // Without the check for empty, a frame with an empty payload would match the unset value
        // and hang up.
        hangUp = !m_hangUpAfter.isEmpty() && answerTo == m_hangUpAfter;
    }
    // The waiters wake before the answer is sent: a payload seen by WaitForPayloads may still be
    // unanswered.
    m_changed.notify_all();
    if (!answer.isEmpty()) {
        Send(answer, m_frameBytes);
    }
    if (hangUp) {
        m_pty.HangUp();
        m_running = false;
    }
}

void CScriptedEmulator::Consume(char c)
{
    ++m_frameBytes;
    switch (m_state) {
    case State::Idle:
        if (c == '$') {
            m_state = State::Payload;
            m_payload.clear();
        } else if (c != '+') {
            // Noise outside a frame does not count towards the request's length, and a count of 0
            // makes Run take a new start time at the next byte.
            m_frameBytes = 0;
        }
        return;
    case State::Payload:
        if (c == '#') {
            m_state = State::Sum1;
            m_sum.clear();
            return;
        }
        m_payload += c;
        // The switch comes at the second letter, because the raw records that follow may contain
        // '#' as data.
        if (m_payload == "TC" || m_payload == "TD") {
            m_state = State::Record;
            m_raw.clear();
            m_recordLeft = -1;
        }
        return;
    case State::Sum1:
    case State::RecordSum1:
        m_sum += c;
        m_state = m_state == State::Sum1 ? State::Sum2 : State::RecordSum2;
        return;
    case State::Sum2: {
        m_sum += c;
        m_state = State::Idle;
        const QByteArray expected = Frame(m_payload).right(2);
        // The sums are compared as text, so lower-case digits count as wrong. The answer is looked
        // up by the plain payload whatever the sum.
        Complete(m_sum == expected ? m_payload : "BADSUM:" + m_payload, m_payload);
        m_frameBytes = 0;
        return;
    }
    case State::Record:
        // Records are count, address high, address low, 0, data; a '#' where a count is due
        // ends the stream (records never hold 35 bytes).
        if (m_recordLeft < 0) {
            if (c == '#') {
                m_state = State::RecordSum1;
                m_sum.clear();
                return;
            }
            // After the count come two address bytes, a 0 and the data: a count of 16 leaves 19
            // bytes, and at the last of them the state returns to a record start.
            m_recordLeft = 3 + static_cast<unsigned char>(c);
        } else {
            --m_recordLeft;
            if (m_recordLeft == 0) {
                m_recordLeft = -1;
            }
        }
        m_raw += c;
        return;
    case State::RecordSum2: {
        m_sum += c;
        m_state = State::Idle;
        // The checksum of a stream is recorded as received and not compared, unlike that of a
        // plain frame.
        Complete(m_payload + ":" + m_raw.toHex().toUpper() + "#" + m_sum, m_payload);
        m_frameBytes = 0;
        return;
    }
    }
}

void CScriptedEmulator::Run()
{
    while (m_running) {
        QByteArray unasked;
        {
            std::lock_guard lock(m_mutex);
            // Taken out under the lock but written after it, so a slow write does not block the
            // test thread.
            unasked.swap(m_unasked);
        }
        if (!unasked.isEmpty()) {
            m_pty.Write(unasked);
        }
        const QByteArray data = m_pty.Read(5);
        const auto now = std::chrono::steady_clock::now();
        for (const char c : data) {
            if (m_frameBytes == 0) {
                m_frameStart = now;
            }
            Consume(c);
            // Complete clears the flag when it hangs up; bytes left from the same read are then
            // dropped.
            if (!m_running) {
                return;
            }
        }
    }
}

}  // namespace LinkTest
