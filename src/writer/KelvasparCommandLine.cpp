/*
 * Carries one command-line run from its arguments to an exit status. The parse result either ends
 * the run with a message or supplies options, and what the options leave out is filled from the
 * dialog's saved settings into one CPortPlan. Image, checksum and port names are checked before
 * any worker starts. Then every port gets a CPortRun with its own thread, while the calling thread
 * polls for completion and interrupts and redraws the progress line. After Join the results are
 * reduced to one status, a summary for several ports and, if asked for, log lines.
 */
#include "writer/KelvasparCommandLine.h"

#include "host/CInterruptSignals.h"
#include "host/StandardStreams.h"
#include "isp/IspDeviceProfile.h"
#include "link/CPortTarget.h"
#include "writer/CKelvasparConsole.h"
#include "writer/CKelvasparProfile.h"
#include "writer/CPortRun.h"
#include "writer/KelvasparOptions.h"
#include "writer/WriterLists.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <thread>

namespace {

const QString kTryHelp = QStringLiteral("Try 'kelvaspar --help' for more information.");

// The table fixes the order, so "--write --erase" gives Erase, Write, Verify; the Verify comes
// from the parser, which sets it for a write without --no-verify. A lock level counts by being
// present, so level 0 still adds the Lock step.
std::vector<EWriterStep> Steps(const CKelvasparOptions& o)
{
    if (o.autoRun) {
        return {EWriterStep::Auto};
    }
    std::vector<EWriterStep> steps;
    const std::pair<bool, EWriterStep> order[] = {
        {o.erase, EWriterStep::Erase}, {o.blank, EWriterStep::Blank},
        {o.write, EWriterStep::Write}, {o.verify, EWriterStep::Verify},
        {o.read, EWriterStep::Read},   {o.lockLevel.has_value(), EWriterStep::Lock},
    };
    for (const auto& [wanted, step] : order) {
        if (wanted) {
            steps.push_back(step);
        }
    }
    return steps;
}

// Progress is in thousandths and both divisions truncate: 425 shows as 42% with 425 * 30 / 1000 =
// 12 marks and 18 dots. A progress above 1000 would make the dot count negative. The rate is 0
// until time has passed, which avoids dividing by zero.
QString Bar(const CPortRun::CSnapshot& s, bool wide)
{
    const long long rate = s.seconds > 0 ? static_cast<long long>(s.bytes / s.seconds) : 0;
    const QString tail = QStringLiteral("%1%  %2 B/s").arg(s.progress / 10, 3).arg(rate);
    if (!wide) {
        return s.step + QStringLiteral(" ") + tail;
    }
    const int filled = s.progress * 30 / 1000;
    return QStringLiteral("%1 [%2%3] %4")
        .arg(s.step, -6)
        .arg(QString(filled, u'#'))
        .arg(QString(30 - filled, u'.'))
        .arg(tail);
}

// Runs whose snapshot carries no step name are left out. A single run gets the wide bar; several
// share one line in the short form, each led by its port.
void DrawProgress(CKelvasparConsole& console, const std::vector<std::unique_ptr<CPortRun>>& runs)
{
    QStringList parts;
    for (const auto& run : runs) {
        const CPortRun::CSnapshot s = run->Snapshot();
        if (s.step.isEmpty()) {
            continue;
        }
        parts.append(runs.size() == 1 ? Bar(s, true)
                                      : run->Port() + QStringLiteral(" ") + Bar(s, false));
    }
    console.Bar(parts.join(QStringLiteral(" | ")));
}

// Other leaves the switch and shares the final return with any value not listed, so a new failure
// kind yields kExitFailed until it gets a case.
int ExitCodeOf(EFlashFailure failure)
{
    switch (failure) {
    case EFlashFailure::None:
        return kExitOk;
    case EFlashFailure::Port:
        return kExitPort;
    case EFlashFailure::Verify:
        return kExitVerify;
    case EFlashFailure::Locked:
        return kExitLocked;
    case EFlashFailure::Other:
        break;
    }
    return kExitFailed;
}

QString ResultName(EFlashFailure failure)
{
    // Indexed by the enumerator's numeric value, so the names must follow the declaration order of
    // EFlashFailure, and a new enumerator needs an entry here too.
    static const char* const kNames[] = {"ok", "port", "verify", "locked", "failed"};
    return QString::fromLatin1(kNames[static_cast<int>(failure)]);
}

// One tab-separated line per chip: time (UTC), port, image file, checksum, the step the run
// ended in, and its result.
bool AppendLog(const QString& path, const std::vector<std::unique_ptr<CPortRun>>& runs,
               const QString& image, const QString& checksum)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        return false;
    }
    QByteArray lines;
    for (const auto& run : runs) {
        lines += QStringList{run->EndTime().toString(Qt::ISODate), run->Port(), image, checksum,
                             run->LastStep(), ResultName(run->Failure())}
                     .join(u'\t')
                     .toUtf8() +
                 '\n';
    }
    // QFile buffers, so a full disk may show up only at the flush; both results are needed to
    // report a lost line.
    return file.write(lines) == lines.size() && file.flush();
}

}  // namespace

int RunKelvasparCommandLine(const QStringList& arguments, std::FILE* out, std::FILE* err)
{
    CKelvasparConsole console(out, err, Host::IsTerminal(out));
    const CKelvasparParse parse = ParseKelvasparArguments(arguments);
    // These outcomes return before settings are loaded or a port is touched. Requested help goes
    // to out with status 0; the same text for a missing operation goes to err with kExitUsage.
    switch (parse.result) {
    case CKelvasparParse::EResult::Help:
        std::fputs(KelvasparUsage().toLocal8Bit().constData(), out);
        return 0;
    case CKelvasparParse::EResult::BadUsage:
        console.Error(QStringLiteral("kelvaspar: ") + parse.error);
        console.Error(kTryHelp);
        return kExitUsage;
    case CKelvasparParse::EResult::NoOperation:
        std::fputs(KelvasparUsage().toLocal8Bit().constData(), err);
        return kExitUsage;
    case CKelvasparParse::EResult::Run:
        break;
    }
    const CKelvasparOptions& o = parse.options;
    const CKelvasparSettings saved = CKelvasparProfile().Load();

    CPortPlan plan;
    plan.steps = Steps(o);
    plan.profile = &IspDeviceProfile(o.deviceIndex.value_or(saved.deviceBox));
    if (!o.deviceIndex) {
        console.Error(QStringLiteral("kelvaspar: no --device given: assuming %1, the dialog's last "
                                     "choice")
                          .arg(QLatin1String(plan.profile->name)));
    }
    plan.eeprom = o.eeprom;
    plan.readPauseMs = o.fastReads ? 0 : CFlashTiming().readPauseMs;
    // The parser cannot make this check, since the device may come from the saved settings.
    if (plan.eeprom && plan.profile->eepromSize == 0) {
        console.Error(QStringLiteral("kelvaspar: %1 has no EEPROM").arg(plan.profile->name));
        console.Error(kTryHelp);
        return kExitUsage;
    }
    plan.baud = o.baud.value_or(WriterLists::BaudRates().value(saved.baudRate).toInt());
    plan.lockLevel = o.lockLevel.value_or(saved.lockBitLevel);
    plan.switches = saved.switches;
    plan.switches.verify = plan.switches.verify || o.autoVerify;
    plan.readOut = o.readOut;
    // An image that is named is loaded even if no step uses it, so a bad file also ends a run that
    // would just erase. An empty message from Open means success.
    if (!o.image.isEmpty()) {
        const QString message = plan.image.Open(o.image, *plan.profile, plan.eeprom);
        if (!message.isEmpty()) {
            // Messages about the file's content name it; range messages do not.
            console.Error(QStringLiteral("kelvaspar: ") +
                          (message.startsWith(o.image) ? message : o.image + ": " + message));
            return kExitFailed;
        }
    }
    // Stays empty without an image, which leaves that log field empty. Otherwise the sum is padded
    // to four digits, 0x1A becoming 0x001A, and a mismatch with the expected value ends the run
    // before a port is opened.
    QString checksum;
    if (!o.image.isEmpty()) {
        const std::uint16_t sum = plan.image.Checksum(*plan.profile, plan.eeprom);
        checksum = QString::asprintf("0x%4.4X", sum);
        console.Line(QStringLiteral("image %1: checksum %2").arg(o.image, checksum));
        if (o.expectChecksum && *o.expectChecksum != sum) {
            console.Error(QStringLiteral("kelvaspar: %1: checksum %2, expected %3")
                              .arg(o.image, checksum,
                                   QString::asprintf("0x%4.4X", *o.expectChecksum)));
            return kExitFailed;
        }
    }
    // Falls back in three stages: ports from the command line, the saved port name, then the saved
    // list index, with COM1 when that index is outside the list.
    const QStringList ports =
        !o.ports.isEmpty()              ? o.ports
        : !saved.comPortName.isEmpty() ? QStringList{saved.comPortName}
                                       : QStringList{WriterLists::PortNames().value(saved.comPortBox, "COM1")};

    // A "simulator" port has a simulator of its own for this run, stopped when the run ends.
    std::vector<std::unique_ptr<CPortTarget>> targets;
    QStringList devices;
    // Every port is resolved before the first run is created, so one bad name among several stops
    // the whole batch instead of programming part of it.
    for (const QString& port : ports) {
        targets.push_back(std::make_unique<CPortTarget>());
        QString error;
        const std::optional<QString> device = WriterLists::DevicePathForPort(
            *targets.back(), port, QLatin1String(plan.profile->name), &error);
        if (!device) {
            console.Error(QStringLiteral("kelvaspar: ") + error);
            return 1;
        }
        devices.append(*device);
    }

    CInterruptSignals interrupts;
    // Declared after the console and the targets, so the runs are destroyed first and a simulator
    // outlives the worker that talks to it.
    std::vector<std::unique_ptr<CPortRun>> runs;
    for (qsizetype i = 0; i < ports.size(); ++i) {
        runs.push_back(std::make_unique<CPortRun>(plan, ports[i], devices[i],
                                                  ports.size() > 1 ? ports[i] : QString(), console));
    }
    for (const auto& run : runs) {
        run->Start();
    }
    bool stopping = false;
    for (;;) {
        const bool allDone =
            std::all_of(runs.begin(), runs.end(), [](const auto& r) { return r->Done(); });
        if (allDone) {
            break;
        }
        // The request goes out once per run. The loop then keeps polling until each worker reports
        // Done, since a stop takes effect in the worker and not here.
        if (interrupts.Raised() && !stopping) {
            stopping = true;
            for (const auto& run : runs) {
                run->RequestStop();
            }
        }
        DrawProgress(console, runs);
        // A terminal's line is redrawn ten times a second; otherwise only the end is awaited.
        std::this_thread::sleep_for(std::chrono::milliseconds(console.Terminal() ? 100 : 5));
    }
    console.Bar({});
    int code = kExitOk;
    // Failure, LastStep and EndTime are plain members without a lock, so Join must come before
    // they are read. The first failure in port order sets the status: a verify failure on the
    // first port gives 4 even if the second port failed earlier with a port error.
    for (const auto& run : runs) {
        run->Join();
        if (code == kExitOk && !run->Ok()) {
            code = ExitCodeOf(run->Failure());
        }
    }
    if (runs.size() > 1) {
        for (const auto& run : runs) {
            console.Line(QStringLiteral("%1: %2").arg(
                run->Port(), run->Ok() ? QStringLiteral("ok")
                                       : QStringLiteral("failed at %1 (%2)")
                                             .arg(run->LastStep(), ResultName(run->Failure()))));
        }
    }
    // A log that cannot be written turns a success into kExitFailed but does not hide a chip's own
    // failure: 0 becomes 1, while 4 stays 4.
    if (!o.logPath.isEmpty() && !AppendLog(o.logPath, runs, o.image, checksum)) {
        console.Error(QStringLiteral("kelvaspar: cannot append to %1").arg(o.logPath));
        code = code == kExitOk ? kExitFailed : code;
    }
    return code;
}
