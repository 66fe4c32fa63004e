#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// Line settings of a serial port: always 8 data bits, no parity, one stop bit, no flow control.
struct SerialLineSettings {
    int baud = 9600;
    // Raise DTR and RTS (where the device has modem lines).
    bool raiseModemLines = true;
    // Time-out of one Write call: perByte x count + constant milliseconds. A total of 0 means
    // "the wire time of the bytes, doubled, plus one second", so a write never waits forever.
    int writeTimeoutPerByteMs = 1000;
    int writeTimeoutConstantMs = 1000;
};

// The step of Open that failed.
enum class SerialOpenStatus {
    Ok,
    EventFailed,         // the release mechanism of the wait could not be created
    OpenFailed,          // the device could not be had: see SerialOpenCause
    LineSettingsFailed,  // the device refused the line settings (or is no terminal)
};

// Why a device could not be opened, as far as the user can act on it.
enum class SerialOpenCause {
    None,
    NoSuchDevice,      // nothing at that path, or no hardware behind it
    PermissionDenied,  // the user may not open it (not in the dialout group)
    InUse,             // another program holds it
    Other,             // see the errno
};

// The result of Open: the failed step, its cause, the errno of the call that failed and a short
// text for logs ("/dev/ttyUSB0: in use by another program (errno 16)"). Converts to the status,
// so callers that only need the step switch on it as before.
struct SerialOpenResult {
    SerialOpenStatus status = SerialOpenStatus::Ok;
    SerialOpenCause cause = SerialOpenCause::None;
    int error = 0;
    QString text;

    SerialOpenResult() = default;
    SerialOpenResult(SerialOpenStatus s)
        : status(s) {}  // a bare status: Ok, or a test double's failure
    operator SerialOpenStatus() const { return status; }  // callers switch on the step
    bool Ok() const { return status == SerialOpenStatus::Ok; }
};

// Why a wait for input ended.
enum class SerialWait {
    DataReady,  // bytes are waiting
    Released,   // Close was called (or the device is not open)
    Lost,       // the device went away (hang-up, unplugged adapter)
    Error,      // the wait itself failed
};

// Result of a read or write: the bytes transferred, and whether the device went away.
struct SerialTransfer {
    std::size_t count = 0;
    bool lost = false;
};

// A serial port as the target link needs it. The termios device (CSerialDevice) is the real
// one; tests hand the channel an in-memory pipe instead.
//
// Threads: one reader calls WaitForInput/Read/BytesWaiting while other threads Write; Close may
// be called from any thread and releases a blocked WaitForInput or Write at once.
class ISerialDevice {
public:
    virtual ~ISerialDevice() = default;

    // Opens the port for exclusive use with the settings, purging both directions.
    // An open device is closed first.
    virtual SerialOpenResult Open(const QString& path, const SerialLineSettings& settings) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Bytes that a Read would return now.
    virtual std::size_t BytesWaiting() = 0;
    // Returns what is waiting, up to max bytes, without waiting for more (0 when nothing is).
    virtual SerialTransfer Read(std::uint8_t* buffer, std::size_t max) = 0;
    // Writes the bytes and returns once they are sent, as far as a UART's transmit FIFO lets
    // anyone tell: at most a FIFO's worth may still be on its way. Gives up when the write
    // time-out passes, Close is called or the device is lost; count says how many were taken.
    // A write that cannot finish in its time-out reports the device lost: a line without flow
    // control that takes no bytes is broken, and the bytes after a gap would be garbage.
    virtual SerialTransfer Write(const std::uint8_t* bytes, std::size_t count) = 0;
    // Blocks until input is waiting, Close is called or the device is lost.
    virtual SerialWait WaitForInput() = 0;
    // Discards unread input and unsent output.
    virtual void Purge() = 0;
};
