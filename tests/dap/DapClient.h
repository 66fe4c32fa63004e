#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace DapTest {

// `brisolt --dap` as a client drives it, over its standard input and output: requests out,
// responses and events back, kept in arrival order until a wait takes them. Everything sent and
// received is also kept whole, for the schema check of the transcript. The frames are read here
// without the adapter's own reader.
class CDapClient {
public:
    ~CDapClient();
    bool Start(const QStringList& arguments, const QString& systemDirectory);
    // Returns the request's seq.
    int Send(const QString& command, const QJsonObject& arguments = {});
    void SendRaw(const QByteArray& bytes);
    // The first message (old or new) the predicate accepts, taken out of the waiting ones; an
    // empty object after the time-out.
    QJsonObject WaitFor(const std::function<bool(const QJsonObject&)>& accept, int timeoutMs);
    QJsonObject Request(const QString& command, const QJsonObject& arguments = {},
                        int timeoutMs = 20000);
    QJsonObject Event(const QString& name, int timeoutMs = 20000);
    // Waits for the end of the process: its exit code, -1 when it did not end.
    int Finish(int timeoutMs = 20000);
    // SIGKILL, as a crashed or killed editor leaves it: nothing is closed on its side.
    bool Kill(int timeoutMs = 20000);
    // The texts of every output event so far.
    QString Output() const { return m_output; }
    const QList<QJsonObject>& Transcript() const { return m_transcript; }
    QString Errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    void ReadAvailable();

    QProcess m_process;
    QByteArray m_buffer;
    QList<QJsonObject> m_waiting;
    QList<QJsonObject> m_transcript;
    QString m_output;
    int m_seq = 0;
};

}  // namespace DapTest
