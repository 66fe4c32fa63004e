#include "dap/CDapChannel.h"

#include <QDateTime>
#include <QJsonDocument>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

CDapChannel::CDapChannel(int inputFd, int outputFd, QObject* context)
    : m_input(inputFd),
      m_output(outputFd),
      m_context(context)
{
    if (::pipe(m_wake) != 0) {
        m_wake[0] = m_wake[1] = -1;
    }
}

CDapChannel::~CDapChannel()
{
    Stop();
    for (const int fd : m_wake) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool CDapChannel::OpenLog(const QString& path)
{
    std::lock_guard lock(m_writeMutex);
    m_log.setFileName(path);
    return m_log.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void CDapChannel::Start(FrameHandler onFrame, std::function<void()> onEnd)
{
    m_onFrame = std::move(onFrame);
    m_onEnd = std::move(onEnd);
    m_reader = std::thread([this] { ReadLoop(); });
}

void CDapChannel::Stop()
{
    if (m_reader.joinable()) {
        if (m_wake[1] >= 0) {
            const char byte = 0;
            [[maybe_unused]] const auto written = ::write(m_wake[1], &byte, 1);
        }
        m_reader.join();
    }
}

void CDapChannel::ReadLoop()
{
    DapFraming::CReader reader;
    char chunk[4096];
    for (;;) {
        pollfd fds[2] = {{m_input, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, m_wake[0] >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[1].revents != 0) {
            return;  // Stop: the adapter is ending, nobody waits for the end of input
        }
        const ssize_t got = ::read(m_input, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        reader.Append(QByteArray(chunk, static_cast<qsizetype>(got)));
        while (auto frame = reader.Next()) {
            Log("->", frame->error.isEmpty() ? frame->body : "(dropped: " + frame->error + ")");
            QMetaObject::invokeMethod(
                m_context, [this, frame = *frame] { m_onFrame(frame); }, Qt::QueuedConnection);
        }
    }
    QMetaObject::invokeMethod(
        m_context, [this] { m_onEnd(); }, Qt::QueuedConnection);
}

void CDapChannel::Log(const char* direction, const QByteArray& body)
{
    std::lock_guard lock(m_writeMutex);
    if (m_log.isOpen()) {
        m_log.write(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + ' ' +
                    direction + ' ' + body + '\n');
        m_log.flush();
    }
}

void CDapChannel::Send(QJsonObject message)
{
    QByteArray body;
    {
        std::lock_guard lock(m_writeMutex);
        message.insert(QStringLiteral("seq"), ++m_seq);
        body = QJsonDocument(message).toJson(QJsonDocument::Compact);
        const QByteArray frame = DapFraming::Encode(body);
        qsizetype done = 0;
        while (done < frame.size()) {
            const ssize_t n = ::write(m_output, frame.constData() + done,
                                      static_cast<size_t>(frame.size() - done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;  // the client is gone; the end of its input ends the adapter
            }
            done += n;
        }
    }
    Log("<-", body);
}
