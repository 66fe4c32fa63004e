// Random macro files run by the engine against a stub IDE whose state changes at random between
// ticks, for a bounded number of ticks: no crash, no hang, and the engine's reports stay
// consistent.
//
// Input: up to four macro files separated by lines "%%" ("m0.mac" is started; OpenMacro reaches
// the others by the file names "m1.mac" to "m3.mac", any other name is unreadable), then after a
// line "##" the state script: one byte per tick.
#include "macro/CMacroEngine.h"
#include "macro/JUnitReport.h"
#include "seam/CHeadlessUi.h"

#include <QCoreApplication>
#include <QDir>
#include <QXmlStreamReader>

#include <cstdlib>
#include <string_view>

namespace {

// Runs a macro engine against fake files, fake directories, a fake clock and a host whose answers
// come from one script byte per tick. The engine is started on the first file and ticked until it
// ends by itself or the tick limit is reached, when it is stopped. A recorder observes the run,
// and its outcomes and the XML report made from them are checked afterwards. Files, host and clock
// belong to one input; the listing counter is global and reset for each.
constexpr int kMaxTicks = 400;
constexpr int kMaxTreeDepth = 10;     // separators in a listed path
constexpr int kListingBudget = 2000;  // listings per input, so a search loop stays cheap

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

class CFuzzHost : public IMacroHost {
public:
    bool OpenWorkspace(const QString&, const QString&) override { return m_state & 1; }
    void SaveWorkspace() override {}
    void SetCompilerByName(const QString&) override {}
    void SetDeviceByName(const QString&) override {}
    bool Issue(MacroAction) override { return m_state & 0x20; }
    bool BuildStepRunning() override { return m_state & 0x01; }
    bool DebuggerBusy() override { return m_state & 0x02; }
    bool DebuggerRunning() override { return m_state & 0x04; }
    bool DebuggerDebugging() override { return m_state & 0x08; }
    bool RunPending() override { return m_state & 0x40; }
    long long ValueOfWatch(const QString& expression) override
    {
        return expression.isEmpty() ? -1 : qHash(expression) % 20;
    }
    void AddWatch(const QString&) override {}
    QString TestImagePath() override { return {}; }

    unsigned char m_state = 0;
};

int g_listings = 0;

// A small made-up tree: every directory lists a few workspace files, other files and
// subdirectories, chosen by its path, down to a fixed depth.
std::vector<MacroDirectoryEntry> FakeListing(const QString& directory)
{
    std::vector<MacroDirectoryEntry> entries;
    // A path that is too deep is refused before the counter moves, so only the other listings use
    // up the budget. Either limit gives an empty directory, which ends a recursive search.
    if (directory.count(u'/') > kMaxTreeDepth || ++g_listings > kListingBudget) {
        return entries;
    }
    const size_t seed = qHash(directory);
    const int count = static_cast<int>(seed % 5);
    for (int i = 0; i < count; ++i) {
        // Entry i is chosen by two bits of the hash, starting at bit 3 * i + 3. A seed of 12 gives
        // 12 % 5 = 2 entries: 12 >> 3 is 1, the directory "d0", and 12 >> 6 is 0, the file
        // "p1.tvp".
        switch ((seed >> (3 * i + 3)) % 4) {
        case 0:
            entries.push_back({QStringLiteral("p%1.tvp").arg(i), false, true});
            break;
        case 1:
            entries.push_back({QStringLiteral("d%1").arg(i), true, false});
            break;
        case 2:
            // This name and the default one vary the letter case and the ending, to exercise how a
            // search matches file names.
            entries.push_back({QStringLiteral("n%1.TVP.bak").arg(i), false, true});
            break;
        default:
            entries.push_back({QStringLiteral("q%1.Tvp").arg(i), false, true});
            break;
        }
    }
    return entries;
}

// Returns one part more than there are separators, so the result has at least one element,
// possibly empty. The parts are views into the text, which must outlive them. A newline is not
// shared between separators: "a\n%%\n%%\nb" splits into "a" and "%%\nb".
std::vector<std::string_view> Split(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + separator.size());
    }
}

void CheckReport(const MacroRun& run)
{
    for (const MacroOutcome& outcome : run.outcomes) {
        Require(!outcome.logLines.isEmpty());
        Require(outcome.logLines.first().startsWith(QLatin1StringView("MACRO : ")));
        Require(outcome.success == outcome.error.isEmpty());
    }
    Require(run.end.has_value());
    // A macro whose first command is unknown never ran: it logs no close line.
    const bool neverRan =
        run.end->reason == MacroEndReason::UnknownCommand && run.outcomes.empty();
    Require(neverRan || run.end->logLines.endsWith(QStringLiteral("MACRO : Close \n")));
    QXmlStreamReader xml(JUnitReportText(QStringLiteral("fuzz"), run));
    int cases = 0;
    int declared = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (xml.name() == u"testcase") {
                ++cases;
            } else if (xml.name() == u"testsuite") {
                declared = xml.attributes().value(QLatin1StringView("tests")).toInt();
            }
        }
    }
    Require(!xml.hasError());
    Require(cases == declared && cases >= static_cast<int>(run.outcomes.size()));
}

QString g_logPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    // The process id keeps fuzzers running side by side from sharing one log file.
    g_logPath = QDir::temp().filePath(
        QStringLiteral("korvan-macro-fuzz-%1.txt").arg(QCoreApplication::applicationPid()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    const std::vector<std::string_view> halves = Split(input, "\n##\n");
    // Only the first two parts are used; text after a second "##" line is ignored.
    const std::string_view script = halves.size() > 1 ? halves[1] : std::string_view();
    std::vector<std::string_view> files = Split(halves[0], "\n%%\n");
    files.resize(std::min<size_t>(files.size(), 4));

    g_listings = 0;
    // Time moves only when the loop advances this variable, so a wait in a macro costs ticks and
    // not real time.
    qint64 now = 0;
    MacroEngineEnvironment environment;
    environment.logPath = g_logPath;
    environment.clockMilliseconds = [&now] { return now; };
    environment.listDirectory = FakeListing;
    environment.readFile = [&files](const QString& path) -> std::optional<QByteArray> {
        // Only the last path section counts, so "/x/m1.mac" and "m1.mac" both give the second
        // file, if the input has one.
        const QString name = path.section(u'/', -1);
        for (size_t i = 0; i < files.size(); ++i) {
            if (name == QStringLiteral("m%1.mac").arg(i)) {
                return QByteArray(files[i].data(), static_cast<qsizetype>(files[i].size()));
            }
        }
        return std::nullopt;
    };

    CFuzzHost host;
    CHeadlessUi ui;
    ui.SetOutputSink([](const QString&) {});
    ui.SetErrorSink([](const QString&) {});
    CMacroRunRecorder recorder;
    CMacroEngine engine(host, ui, environment);
    engine.SetObserver(&recorder);

    // The first file exists even for an empty input, so the start must succeed.
    Require(engine.Start(QStringLiteral("/m/m0.mac")));
    for (int tick = 0; tick < kMaxTicks && engine.Running(); ++tick) {
        // Past the end of the script the byte is 0: the host reports nothing running, no result is
        // set and the clock moves by 1 ms.
        const unsigned char step = tick < static_cast<int>(script.size()) ? script[tick] : 0;
        host.m_state = step;
        // The high half chooses a result and the low half feeds both the host's answers and the
        // clock. Byte 0x13 sets the build result to OK, reports a running build step and a busy
        // debugger, and adds 301 ms.
        switch (step >> 4) {
        case 1:
            engine.SetResult(CMacroEngine::kBuildOk);
            break;
        case 2:
            engine.SetResult(CMacroEngine::kBuildError);
            break;
        case 3:
            engine.SetResult(CMacroEngine::kFlashDone);
            break;
        case 4:
            engine.SetResult(CMacroEngine::kFlashFailed);
            break;
        default:
            break;
        }
        now += 100 * (step & 0x0F) + 1;
        // Checked before the tick, because the tick itself may end the macro.
        Require(engine.TickArmed());
        Require(ui.MacroRunning());
        engine.Tick();
    }
    // A macro that loops or waits can outlast the tick limit. Stopping it must still produce the
    // closing record that the report check requires.
    if (engine.Running()) {
        engine.Stop();
    }
    Require(!engine.Running() && !engine.TickArmed() && !ui.MacroRunning());
    CheckReport(recorder.run);
    return 0;
}
