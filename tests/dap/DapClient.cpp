/*
 * Runs the adapter as a child process and exchanges length-prefixed JSON frames with it by
 * blocking waits. Bytes from its standard output gather in m_buffer; ReadAvailable cuts complete
 * frames off the front and puts each message in both the transcript and the waiting list. WaitFor
 * alone takes messages out of that list, and Request and Event are predicates on top of it. Start
 * has to come first, and Finish closes the adapter's input, so nothing can be sent after it.
 */
#include "DapClient.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcessEnvironment>

namespace DapTest {

CDapClient::~CDapClient()
{
    // A test that stops at a failed assertion leaves the process running; it is ended here.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool CDapClient::Start(const QStringList& arguments, const QString& systemDirectory)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVAN_SYSTEM_DIR"), systemDirectory);
    m_process.setProcessEnvironment(environment);
    m_process.start(QStringLiteral(KORVAN_BIN_DIR "/brisolt"), arguments);
    return m_process.waitForStarted(10000);
}

int CDapClient::Send(const QString& command, const QJsonObject& arguments)
{
    QJsonObject request{{"seq", ++m_seq}, {"type", "request"}, {"command", command}};
    if (!arguments.isEmpty()) {
        request.insert("arguments", arguments);
    }
    m_transcript.append(request);
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
    SendRaw("Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    return m_seq;
}

void CDapClient::SendRaw(const QByteArray& bytes)
{
    m_process.write(bytes);
    m_process.waitForBytesWritten(5000);
}

void CDapClient::ReadAvailable()
{
    m_buffer += m_process.readAllStandardOutput();
    for (;;) {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        const QByteArray header = m_buffer.left(end);
        // Takes what follows the first colon, so Content-Length has to be the only field:
        // "Content-Length: 17" gives 17.
        const int length = header.mid(header.indexOf(':') + 1).trimmed().toInt();
        // With that header the separator is at 18, so the frame is complete at 18 + 4 + 17 = 39
        // bytes; until then the buffer stays untouched for the next call.
        if (m_buffer.size() < end + 4 + length) {
            return;
        }
        const QJsonObject message = QJsonDocument::fromJson(m_buffer.mid(end + 4, length)).object();
        m_buffer.remove(0, end + 4 + length);
        m_transcript.append(message);
        if (message.value("event").toString() == u"output") {
            m_output += message.value("body").toObject().value("output").toString();
        }
        m_waiting.append(message);
    }
}

QJsonObject CDapClient::WaitFor(const std::function<bool(const QJsonObject&)>& accept,
                                int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        ReadAvailable();
        // Oldest first; messages that are not accepted stay for a later wait, so an event that
        // overtakes a response is not lost.
        for (qsizetype i = 0; i < m_waiting.size(); ++i) {
            if (accept(m_waiting[i])) {
                return m_waiting.takeAt(i);
            }
        }
        // Tested after the scan, so a message already received is found even with a time-out of 0.
        if (clock.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning) {
            return {};
        }
        // Short slices let the loop look at the clock and the process state again.
        m_process.waitForReadyRead(50);
    }
}

QJsonObject CDapClient::Request(const QString& command, const QJsonObject& arguments, int timeoutMs)
{
    const int seq = Send(command, arguments);
    return WaitFor(
        [seq](const QJsonObject& m) {
            return m.value("type").toString() == u"response" &&
                   m.value("request_seq").toInt() == seq;
        },
        timeoutMs);
}

QJsonObject CDapClient::Event(const QString& name, int timeoutMs)
{
    return WaitFor([name](const QJsonObject& m) { return m.value("event").toString() == name; },
                   timeoutMs);
}

int CDapClient::Finish(int timeoutMs)
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(timeoutMs)) {
        return -1;
    }
    ReadAvailable();
    // -2 marks a crash, apart from the -1 of a process that did not end.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
}

bool CDapClient::Kill(int timeoutMs)
{
    m_process.kill();
    return m_process.waitForFinished(timeoutMs);
}

}  // namespace DapTest
