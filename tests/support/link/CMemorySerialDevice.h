#pragma once

#include "host/ISerialDevice.h"

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <vector>

// A serial device in memory: what the far side sends is fed in as arrivals, each of which the
// reader sees as one burst (one wait, then reads until nothing is left). A fed text can arrive
// whole, byte by byte or in random pieces. Everything written is recorded, call by call.
// Used to test reply assembly and the sequencer without a port, and by the fuzz target.
//
// Open fails, when told to, as the termios device does: with its status, and errno set to the
// error of the call that failed.
class CMemorySerialDevice : public ISerialDevice {
public:
    enum class Split { Whole, OneByOne, Random };

    explicit CMemorySerialDevice(std::uint32_t seed = 1);

    // ---- the far side ----
    void Feed(const QByteArray& bytes, Split split = Split::Whole);
    // Waits until every arrival has been read and the reader is waiting again (so it has
    // assembled and delivered what it read). False on time-out.
    bool WaitUntilDrained(int timeoutMs = 5000);
    // The device goes away (an unplugged adapter).
    void HangUp();
    // The reader's wait fails (an error of the wait itself, not of the device).
    void FailWait();

    QByteArray Written() const;
    std::vector<std::size_t> WriteSizes() const;
    void ClearWritten();
    // Called after every Write, outside the device's lock (a scripted far side answers here).
    void SetOnWrite(std::function<void(const QByteArray& bytes)> onWrite);

    void SetOpenStatus(SerialOpenStatus status, int error = 0);
    QString LastPath() const;
    SerialLineSettings LastSettings() const;
    int OpenCount() const;

    // ---- ISerialDevice ----
    SerialOpenResult Open(const QString& path, const SerialLineSettings& settings) override;
    void Close() override;
    bool IsOpen() const override;
    std::size_t BytesWaiting() override;
    SerialTransfer Read(std::uint8_t* buffer, std::size_t max) override;
    SerialTransfer Write(const std::uint8_t* bytes, std::size_t count) override;
    SerialWait WaitForInput() override;
    void Purge() override;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::mt19937 m_random;
    std::deque<QByteArray> m_arrivals;
    QByteArray m_available;
    bool m_open = false;
    bool m_lost = false;
    bool m_waitFails = false;
    bool m_readerWaiting = false;
    QByteArray m_written;
    std::vector<std::size_t> m_writeSizes;
    std::function<void(const QByteArray&)> m_onWrite;
    SerialOpenStatus m_openStatus = SerialOpenStatus::Ok;
    int m_openError = 0;
    QString m_path;
    SerialLineSettings m_settings;
    int m_openCount = 0;
};
