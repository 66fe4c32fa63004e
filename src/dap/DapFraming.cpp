/*
 * Turns message bodies into length-prefixed frames and back. Append only collects bytes, and Next
 * does the work as a small state machine: drop a refused body, read a header, then wait for the
 * body. TakeHeader reports errors as frames and leaves an accepted length in m_bodyLength, so Next
 * should be called until it returns nothing.
 */
#include "dap/DapFraming.h"

#include <QList>

#include <algorithm>

namespace DapFraming {

namespace {

const QByteArray kHeaderEnd = QByteArrayLiteral("\r\n\r\n");
const QByteArray kLengthField = QByteArrayLiteral("content-length:");

}  // namespace

QByteArray Encode(const QByteArray& body)
{
    return QByteArrayLiteral("Content-Length: ") + QByteArray::number(body.size()) + kHeaderEnd +
           body;
}

void CReader::Append(const QByteArray& bytes)
{
    m_buffer += bytes;
}

std::optional<Frame> CReader::TakeHeader()
{
    const qsizetype end = m_buffer.indexOf(kHeaderEnd);
    if (end < 0) {
        if (m_buffer.size() > kMaxHeaderBytes) {
            // Keep the last bytes: they may begin the end marker.
            m_buffer = m_buffer.right(kHeaderEnd.size() - 1);
            return Frame{{}, QByteArrayLiteral("header longer than 1024 bytes")};
        }
        return std::nullopt;
    }
    const QByteArray header = m_buffer.left(end);
    m_buffer.remove(0, end + kHeaderEnd.size());
    if (header.size() > kMaxHeaderBytes) {
        return Frame{{}, QByteArrayLiteral("header longer than 1024 bytes")};
    }
    int length = -1;
    for (const QByteArray& field : header.split('\n')) {
        // The search ignores case and trimming removes the carriage return: "Content-Length: 12\r"
        // gives 12. If the field is repeated, the last one counts.
        const qsizetype at = field.toLower().indexOf(kLengthField);
        if (at >= 0) {
            bool ok = false;
            length = field.mid(at + kLengthField.size()).trimmed().toInt(&ok);
            if (!ok || length < 0) {
                return Frame{{}, QByteArrayLiteral("bad Content-Length")};
            }
        }
    }
    if (length < 0) {
        return Frame{{}, QByteArrayLiteral("no Content-Length in the header")};
    }
    if (length > kMaxBodyBytes) {
        // The refused body is never collected whole: Next drops its bytes as they arrive, and the
        // frame after it is read normally.
        m_skip = length;
        return Frame{{}, QByteArrayLiteral("body longer than 16 MiB")};
    }
    m_bodyLength = length;
    return std::nullopt;
}

std::optional<Frame> CReader::Next()
{
    if (m_skip > 0) {
        const qint64 dropped = std::min<qint64>(m_skip, m_buffer.size());
        m_buffer.remove(0, dropped);
        m_skip -= dropped;
        if (m_skip > 0) {
            return std::nullopt;
        }
    }
    if (m_bodyLength < 0) {
        if (auto failed = TakeHeader()) {
            return failed;
        }
        // Still -1 means the header is incomplete, as TakeHeader also returns nothing once it has
        // accepted one.
        if (m_bodyLength < 0) {
            return std::nullopt;
        }
    }
    if (m_buffer.size() < m_bodyLength) {
        return std::nullopt;
    }
    // A length of 0 gives a frame with both body and error empty.
    Frame frame{m_buffer.left(m_bodyLength), {}};
    m_buffer.remove(0, m_bodyLength);
    m_bodyLength = -1;
    return frame;
}

}  // namespace DapFraming
