#pragma once

#include <QByteArray>

#include <optional>

// The base protocol's framing: "Content-Length: N\r\n" (other header fields ignored), an empty
// line, then N bytes of JSON. The reader takes bytes as they arrive in any split; the header is
// bounded and so is the body, so a client that never ends its header or announces a huge body
// costs a fixed amount of memory and gets an error value instead.
namespace DapFraming {

inline constexpr int kMaxHeaderBytes = 1024;
inline constexpr int kMaxBodyBytes = 16 * 1024 * 1024;

// One message body, or why the frame was dropped.
struct Frame {
    QByteArray body;
    QByteArray error;  // non-empty: the frame was unreadable and skipped
};

QByteArray Encode(const QByteArray& body);

class CReader {
public:
    void Append(const QByteArray& bytes);
    // The next complete frame, if any. After a bad header the reader skips to the end of that
    // header and goes on with what follows.
    std::optional<Frame> Next();

private:
    std::optional<Frame> TakeHeader();

    QByteArray m_buffer;
    int m_bodyLength = -1;  // -1: reading a header
    qint64 m_skip = 0;      // bytes of a refused body still to drop
};

}  // namespace DapFraming
