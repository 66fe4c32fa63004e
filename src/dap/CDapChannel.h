#pragma once

#include "dap/DapFraming.h"
#include "host/CWakeableReader.h"

#include <QFile>
#include <QJsonObject>
#include <QObject>

#include <functional>
#include <mutex>
#include <thread>

// The adapter's two pipes. The input is read on a thread of its own (a client may send while a
// request is being answered) and each frame is handed to the user-interface thread, queued, in
// order of arrival; the output is written whole frame by whole frame from any thread. With a
// log file every frame in either direction is also written there, for problem reports.
class CDapChannel {
public:
    using FrameHandler = std::function<void(const DapFraming::Frame& frame)>;

    // `context` lives on the user-interface thread; the handlers run there.
    CDapChannel(int inputFd, int outputFd, QObject* context);
    ~CDapChannel();
    CDapChannel(const CDapChannel&) = delete;
    CDapChannel& operator=(const CDapChannel&) = delete;

    // False when the file cannot be opened for writing.
    bool OpenLog(const QString& path);
    // Starts the reader. `onEnd` runs once when the input ends or fails.
    void Start(FrameHandler onFrame, std::function<void()> onEnd);
    // Sets "seq" and writes the message. Any thread.
    void Send(QJsonObject message);
    // Wakes and joins the reader.
    void Stop();

private:
    void ReadLoop();
    void Log(const char* direction, const QByteArray& body);

    CWakeableReader m_input;
    int m_output;
    QObject* m_context;
    std::thread m_reader;
    FrameHandler m_onFrame;
    std::function<void()> m_onEnd;

    std::mutex m_writeMutex;  // the output, the sequence number and the log
    int m_seq = 0;
    QFile m_log;
};
