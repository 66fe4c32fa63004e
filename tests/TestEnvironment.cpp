/*
 * Gives tests a private set of user directories, environment changes that undo themselves, waits
 * that keep Qt events flowing, whole-file access and a search for leftover simulator processes.
 * The environment functions change state shared by the whole process, so they affect code that
 * reads the variables afterwards. The process search reads the command lines under /proc through
 * the same file reader the tests use.
 */
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace KorvanTest {

QString IsolateUserDirectories()
{
    // mkdtemp replaces the X characters in place, so this must be a writable array; dir points
    // into it.
    char tmpl[] = "/tmp/korvan-test-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (dir == nullptr) {
        std::abort();
    }
    const std::string base(dir);
    const std::string system = base + "/system";
    const std::string config = base + "/config";
    QDir().mkpath(QString::fromStdString(system));
    QDir().mkpath(QString::fromStdString(config));
    setenv("KORVAN_SYSTEM_DIR", system.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("HOME", base.c_str(), 1);
    return QString::fromStdString(base);
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<QByteArray>& value) : m_name(name)
{
    // An unset variable leaves m_saved empty, while one set to an empty string is saved as such,
    // so the destructor can tell unsetting from restoring.
    if (qEnvironmentVariableIsSet(name)) {
        m_saved = qgetenv(name);
    }
    Set(value);
}

ScopedEnv::~ScopedEnv()
{
    Set(m_saved);
}

void ScopedEnv::Set(const std::optional<QByteArray>& value)
{
    if (value) {
        qputenv(m_name.constData(), *value);
    } else {
        qunsetenv(m_name.constData());
    }
}

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired()) {
            // One last check, for a condition that came true after the loop tested it but before
            // the deadline was seen.
            return pred();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    return f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

}  // namespace KorvanTest

namespace KorvanTest {

QList<int> SimulatorsUnder(const QString& directory)
{
    QList<int> pids;
    // The closing slash keeps /tmp/a from matching /tmp/ab/link.
    const QByteArray under = QDir(directory).absolutePath().toLocal8Bit() + '/';
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number) {
            continue;
        }
        // Arguments in cmdline are separated by NUL bytes. A process that has ended meanwhile
        // reads as empty, which splits into one empty argument and fails the name test.
        const QList<QByteArray> args = ReadFile("/proc/" + entry + "/cmdline").split('\0');
        if (args.isEmpty() || !args.first().endsWith("rariro-sim")) {
            continue;
        }
        if (std::any_of(args.begin(), args.end(),
                        [&](const QByteArray& a) { return a.startsWith(under); })) {
            pids << pid;
        }
    }
    return pids;
}

}  // namespace KorvanTest
