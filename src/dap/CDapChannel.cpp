/*
 * Carries framed messages between two descriptors and handlers that run on the thread of
 * m_context. ReadLoop feeds raw bytes to a frame reader and posts each result as a queued call,
 * while Send writes directly on the calling thread. One mutex keeps the sequence number, the
 * output and the log consistent. Stop is called by the destructor too, so the thread has been
 * joined before the members it uses go away.
 */
#include "dap/CDapChannel.h"

#include "host/StandardStreams.h"

#include <QDateTime>
#include <QJsonDocument>

CDapChannel::CDapChannel(int inputFd, int outputFd, QObject* context)
    : m_input(inputFd),
      m_output(outputFd),
      m_context(context)
{}

CDapChannel::~CDapChannel()
{
    Stop();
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
    // The handlers are stored first because ReadLoop uses them without a lock.
    m_reader = std::thread([this] { ReadLoop(); });
}

void CDapChannel::Stop()
{
    // Not joinable before Start or after an earlier Stop, so repeated calls do nothing.
    if (m_reader.joinable()) {
        m_input.Wake();
        m_reader.join();
    }
}

void CDapChannel::ReadLoop()
{
    DapFraming::CReader reader;
    for (;;) {
        const CWakeableReader::SRead got = m_input.Read();
        if (got.status == CWakeableReader::EStatus::Woken) {
            return;  // Stop: the adapter is ending, nobody waits for the end of input
        }
        if (got.status == CWakeableReader::EStatus::End) {
            break;
        }
        reader.Append(got.bytes);
        // One read can complete several frames or none. The frame is copied into the call, which
        // runs later on another thread.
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
        // A failed write means the client is gone; the end of its input ends the adapter.
        Host::WriteAll(m_output, DapFraming::Encode(body));
    }
    // Log locks the same non-recursive mutex, so it must stay outside the block above.
    Log("<-", body);
}
