#pragma once

#include <QByteArray>

#include <chrono>
#include <functional>

// How one command conversation ended.
struct CIspExchange {
    enum class Outcome {
        Reply,     // text holds the reply
        TimedOut,  // nothing complete arrived within the time-out (or the port is not open)
        Lost,      // the device went away; reported like a time-out, without waiting for it
    };
    Outcome outcome = Outcome::TimedOut;
    QByteArray text;

    bool HasReply() const { return outcome == Outcome::Reply; }
};

// The line to the writer as the programming code sees it: one command outstanding at a time.
// Open, Close and Send are called from the user-interface thread or a worker; Converse only from
// the one worker that owns the conversation.
class IIspPort {
public:
    virtual ~IIspPort() = default;

    // Opens the configured port; true at once when it is open. Failures are the caller's to
    // report (the flash writer shows its own message; the IDE's implementation shows the
    // channel's and "The initialization of COM port was failed!!!").
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // One conversation: what was received so far is forgotten, the bytes are sent, and the
    // first complete reply within the time-out is returned. Nothing is sent while the port is
    // not open (a time-out then, at once).
    virtual CIspExchange Converse(const QByteArray& bytes, std::chrono::milliseconds timeout) = 0;

    // Sends without waiting (a user-defined command); the reply comes to the notification.
    virtual void Send(const QByteArray& bytes) = 0;
    // Called on the reader's thread with every reply the line delivers; the receiver moves it
    // to its own thread. An empty function removes it.
    virtual void SetReplyNotification(std::function<void(const QByteArray& reply)> notify) = 0;
};
