/*
 * Runs the simulator as a child process through posix_spawn and follows it by polling, so neither
 * signals nor an event loop are involved. Start builds a new temporary directory, an input pipe
 * and an output file, spawns the program and hands over to WaitForLink, which watches the child's
 * exit and its output side by side. Stop undoes all of this and also serves as the clean-up when
 * the wait fails. m_pid goes back to -1 as soon as the child is reaped, because the system may
 * then give that number to another process.
 */
#include "host/CSimulatorChild.h"

#include "host/Paths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace Host {
namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 3000;

QString OutputFileOf(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("rariro-sim.out"));
}

// True once the child has ended (and been reaped), waiting up to timeoutMs.
bool WaitForEnd(pid_t pid, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, so it counts as ended instead of
        // using up the time-out.
        if (r == pid || (r < 0 && errno == ECHILD)) {
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(10);
    }
}

}  // namespace

QString CSimulatorChild::ProgramPath()
{
    return WithTrailingSeparator(InstallRoot()) + QStringLiteral("bin/rariro-sim");
}

CSimulatorChild::~CSimulatorChild()
{
    Stop();
}

bool CSimulatorChild::Start(const QString& device, QString* error)
{
    Stop();
    m_dir = std::make_unique<QTemporaryDir>();  // made 0700: the link is this program's alone
    if (!m_dir->isValid()) {
        *error = QStringLiteral("cannot make a temporary directory: ") + m_dir->errorString();
        return false;
    }
    const QString program = ProgramPath();
    const QString link = m_dir->filePath(QStringLiteral("rariro52"));
    int input[2];
    // Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
    // open and never see the end of it. The copy that dup2 puts on standard input does not inherit
    // the flag.
    if (::pipe2(input, O_CLOEXEC) != 0) {
        *error = QStringLiteral("cannot make a pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    const QByteArray output = QFile::encodeName(OutputFileOf(*m_dir));
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the order added: standard output must already be the file when standard
    // error is duplicated from it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const QByteArray path = QFile::encodeName(program);
    const QByteArray linkArg = QFile::encodeName(link);
    const QByteArray deviceArg = device.toLocal8Bit();
    std::vector<const char*> argv = {path.constData(), "--link", linkArg.constData(),
                                     "--stop-on-eof"};
    // No shell splits the arguments, so a device such as "-G DO80Z520" arrives as one argument,
    // blank included.
    if (!device.isEmpty()) {  // else the simulator's own default device
        argv.insert(argv.end(), {"--device", deviceArg.constData()});
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, nullptr,
                                      const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    // posix_spawn returns the error number itself, hence strerror(spawned) and not errno.
    if (spawned != 0) {
        ::close(input[1]);
        *error = QStringLiteral("cannot start %1: %2")
                     .arg(program, QString::fromLocal8Bit(std::strerror(spawned)));
        return false;
    }
    m_pid = pid;
    m_input = input[1];
    m_link = link;
    m_device = device;
    return WaitForLink(error);
}

bool CSimulatorChild::WaitForLink(QString* error)
{
    const QDeadlineTimer deadline(kStartTimeoutMs);
    // The announcement line is printed once the link is there and the line is served.
    while (!StartupOutput().contains(u'\n') || !QFileInfo::exists(m_link)) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // Already reaped, so Stop must find no pid to signal. The output is read before Stop,
            // which deletes the directory holding it.
            m_pid = -1;
            *error = StartupOutput().trimmed();
            if (error->isEmpty()) {
                *error = QStringLiteral("%1 ended at once").arg(ProgramPath());
            }
            Stop();
            return false;
        }
        if (deadline.hasExpired()) {
            *error = QStringLiteral("%1 did not start serving within %2 s")
                         .arg(ProgramPath())
                         .arg(kStartTimeoutMs / 1000);
            Stop();
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

QString CSimulatorChild::StartupOutput() const
{
    QFile file(OutputFileOf(*m_dir));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.read(4096)) : QString();
}

bool CSimulatorChild::Running()
{
    if (m_pid <= 0) {
        return false;
    }
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return false;
    }
    return true;
}

void CSimulatorChild::Stop()
{
    if (m_input >= 0) {
        ::close(m_input);
        m_input = -1;
    }
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        // SIGKILL follows after 3 s without an end; with the second wait, Stop can block for about
        // 6 s.
        if (!WaitForEnd(m_pid, kStopTimeoutMs)) {
            ::kill(m_pid, SIGKILL);
            WaitForEnd(m_pid, kStopTimeoutMs);
        }
        m_pid = -1;
    }
    m_link.clear();
    m_device.clear();
    // Removed last, once the child has had its time to end, as its link and output file lie in
    // there.
    m_dir.reset();
}

}  // namespace Host
