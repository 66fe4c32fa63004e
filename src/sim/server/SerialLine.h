#pragma once

#include <string>

// The server's end of the line: a pseudo-terminal pair (the server holds the master side, the
// PC opens the device side through a symbolic link) or an existing serial device.
namespace Sim {

// An owned file descriptor.
class CUniqueFd {
public:
    CUniqueFd() = default;
    explicit CUniqueFd(int fd) : m_fd(fd) {}
    ~CUniqueFd() { Reset(); }
    CUniqueFd(CUniqueFd&& other) noexcept : m_fd(other.Release()) {}
    CUniqueFd& operator=(CUniqueFd&& other) noexcept;
    CUniqueFd(const CUniqueFd&) = delete;
    CUniqueFd& operator=(const CUniqueFd&) = delete;

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release();
    void Reset(int fd = -1);

private:
    int m_fd = -1;
};

// A raw pseudo-terminal pair. The device side is held open here too: without it the master
// reports a hang-up whenever no client has the device open, and a PC that closes and reopens
// the port between sessions would find the line gone.
//
// Holding the device side also keeps the terminal's state between clients, and with it the
// exclusive mode (TIOCEXCL) a client sets: a client that is killed never clears it, and every
// later open but root's would fail with EBUSY. A real port forgets it on its last close, so the
// pair watches the device for closes and clears the mode when one comes.
class CPtyPair {
public:
    bool Open(std::string& error);
    CUniqueFd& Master() { return m_master; }
    // Bytes written on the master side that the client has not read yet.
    int UnreadByClient() const;
    const std::string& DevicePath() const { return m_devicePath; }

    // Readable when a client has closed the device; -1 where closes cannot be watched.
    int CloseWatch() const { return m_closeWatch.Get(); }
    // Takes the close events and clears the exclusive mode the client may have left behind.
    void ForgetClosedClient();

private:
    CUniqueFd m_master;
    CUniqueFd m_device;
    CUniqueFd m_closeWatch;  // inotify on the device's path
    std::string m_devicePath;
};

// A symbolic link at path to target, removed again on destruction if it still points there.
// Nothing that exists at path is replaced (it may be the link of another running server),
// except a dangling link into the directory of target: the leftover of a server that was
// killed.
class CDeviceLink {
public:
    CDeviceLink() = default;
    ~CDeviceLink() { Remove(); }
    CDeviceLink(const CDeviceLink&) = delete;
    CDeviceLink& operator=(const CDeviceLink&) = delete;

    bool Create(const std::string& path, const std::string& target, std::string& error);
    void Remove();

private:
    std::string m_path;
    std::string m_target;
};

// Opens an existing serial device raw, 8N1, no flow control, at the rate.
CUniqueFd OpenSerialDevice(const std::string& path, int baud, std::string& error);
// True for the rates a termios line can be set to.
bool IsSupportedBaud(int baud);

}  // namespace Sim
