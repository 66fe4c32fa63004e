/*
 * Runs the simulator as a child process and turns its output and exit code into a status and
 * report lines. Start launches the child without waiting for it. Running must then be polled,
 * because the end of the child is picked up only there. A non-empty m_ending marks a run as over,
 * including one that Start refused.
 */
#include "macro/MacroSimTest.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Gives the address as plain hex digits, or an empty text when it is not hex or is above FFFF:
// "0x8000" becomes "8000", while "10000" is refused.
QString ParsedAddress(const QString& text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 16);
    return ok && value <= 0xFFFF ? QString::number(value, 16) : QString();
}

}  // namespace

CMacroSimTest::CMacroSimTest() = default;

CMacroSimTest::~CMacroSimTest()
{
    if (m_process) {
        // Disconnecting first keeps the output handler, which captures this object, from running
        // during the wait.
        m_process->disconnect();
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

void CMacroSimTest::Start(const QString& simulator, const QString& hexPath,
                          const QStringList& args)
{
    if (m_process) {
        // The old child is ended before the buffers are cleared, so none of its output can count
        // for the new run.
        m_process->disconnect();
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
    m_output.clear();
    m_dropped = 0;
    m_status = -1;
    m_ending.clear();
    const QString address = args.value(0).trimmed().isEmpty() ? "ffff" : ParsedAddress(args[0]);
    const QString cycles = args.value(1).trimmed().isEmpty() ? "100000000" : args[1].trimmed();
    if (hexPath.isEmpty() || !QFileInfo(hexPath).isFile()) {
        Finish("no image to run: build the project first");
        return;
    }
    // Text that is not a number converts to 0, so this one test refuses both "0" and "abc".
    if (address.isEmpty() || cycles.toULongLong() == 0) {
        Finish("bad SimTest arguments (expected SimTest,ADDR,CYCLES)");
        return;
    }
    QStringList arguments{"--exec",   hexPath,  "--uart-out",       "-", "--exit-on",
                          "xdata:" + address, "--timeout-cycles", cycles};
    const QString cdb = hexPath.left(hexPath.lastIndexOf('.')) + ".cdb";
    if (QFileInfo(cdb).isFile()) {
        arguments << "--cdb" << cdb;
    }
    m_process = std::make_unique<QProcess>();
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput,
                     [this] { TakeOutput(); });
    m_process->start(simulator, arguments);
}

bool CMacroSimTest::Running()
{
    // Once an ending is set, later polls stop here and the result is collected only once.
    if (!m_process || !m_ending.isEmpty()) {
        return false;
    }
    if (m_process->state() != QProcess::NotRunning) {
        return true;
    }
    // Fetches what is still buffered, so the last output is not lost.
    TakeOutput();
    if (m_process->error() == QProcess::FailedToStart) {
        Finish("cannot start " + m_process->program() + ": " + m_process->errorString());
    } else if (m_process->exitStatus() != QProcess::NormalExit) {
        Finish("the simulator crashed");
    } else {
        m_status = m_process->exitCode();
        // The state lines and any message of the simulator come on its standard error.
        const QString err = QString::fromLocal8Bit(m_process->readAllStandardError()).trimmed();
        // Only the last line of standard error is considered, and it is added only for a non-zero
        // status.
        const QString message = err.section('\n', -1);
        m_ending = QStringLiteral("exit status %1").arg(m_status) +
                         (m_status != 0 && message.startsWith("rariro-sim:") ? " (" + message + ")"
                                                                              : QString());
    }
    return false;
}

QStringList CMacroSimTest::Lines() const
{
    QStringList lines = QString::fromLocal8Bit(m_output).split('\n');
    // Output that ends with a line feed, or is empty, splits into a final empty entry.
    if (!lines.isEmpty() && lines.constLast().isEmpty()) {
        lines.removeLast();
    }
    if (m_dropped != 0) {
        lines << QStringLiteral("(%1 more bytes of output not kept)").arg(m_dropped);
    }
    lines << m_ending;
    return lines;
}

void CMacroSimTest::Finish(const QString& reason)
{
    m_status = -1;
    m_ending = reason;
}

void CMacroSimTest::TakeOutput()
{
    const QByteArray bytes = m_process->readAllStandardOutput();
    // With 65000 bytes kept and 1000 arriving, room is 536, so 464 are only counted.
    const qsizetype room = std::max<qsizetype>(0, kMaxOutput - m_output.size());
    m_output += bytes.left(room);
    m_dropped += bytes.size() - std::min(room, bytes.size());
}
