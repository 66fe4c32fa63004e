#include "host/CChildProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>

#include <csignal>
#include <unistd.h>

namespace Host {

namespace {

// How long a wait for output lasts before the cancel flag is looked at again. Output and the
// end of the program end a wait at once; this only bounds how late a Cancel takes effect.
constexpr int kCancelPollMs = 50;

bool IsExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

}  // namespace

QString FindProgram(const QString& name, const QString& workingDirectory)
{
    if (name.isEmpty()) {
        return QString();
    }
    if (name.contains(u'/')) {
        const QString path = QDir(workingDirectory).absoluteFilePath(name);
        return IsExecutableFile(path) ? QDir::cleanPath(path) : QString();
    }
    return QStandardPaths::findExecutable(name);
}

void CChildProcess::Cancel()
{
    m_cancel.store(true);
}

void CChildProcess::Reset()
{
    m_cancel.store(false);
}

ChildOutcome CChildProcess::Run(const QString& program, const QStringList& arguments,
                                const QString& workingDirectory, const OutputSink& sink)
{
    if (m_cancel.load()) {
        return {ChildOutcome::Kind::Cancelled, -1, QString()};
    }
    if (!IsExecutableFile(program)) {
        return {ChildOutcome::Kind::NotFound, -1, QString()};
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setWorkingDirectory(workingDirectory);
    // Own process group: a cancel reaches the whole tree the program starts.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        return {ChildOutcome::Kind::FailedToStart, -1, process.errorString()};
    }
    // The process is not reaped before the loop below sees it end, so its group id stays ours.
    const qint64 group = process.processId();
    QStringDecoder text(QStringDecoder::System);
    auto forward = [&] {
        const QByteArray bytes = process.readAll();
        if (!bytes.isEmpty() && sink) {
            sink(text.decode(bytes));
        }
    };
    bool cancelled = false;
    while (process.state() != QProcess::NotRunning) {
        if (m_cancel.load() && !cancelled) {
            cancelled = true;
            ::kill(static_cast<pid_t>(-group), SIGKILL);
        }
        process.waitForReadyRead(kCancelPollMs);
        forward();
    }
    process.waitForFinished(-1);
    forward();
    if (cancelled) {
        return {ChildOutcome::Kind::Cancelled, -1, QString()};
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        return {ChildOutcome::Kind::Crashed, -1, process.errorString()};
    }
    return {ChildOutcome::Kind::Finished, process.exitCode(), QString()};
}

}  // namespace Host
