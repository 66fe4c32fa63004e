/*
 * Gives the build tests their working parts. A test writes files with Write or WriteProject, loads
 * the project with Open and starts a command on m_build; WaitForBuild then runs the event loop
 * until the work has settled. What happened is read back from the BUILD tab, the files and the
 * members that the hooks fill in. ReadHexFacts stands apart from the fixture and computes image
 * figures for comparison.
 */
#include "BuildTestSupport.h"

#include "host/ProfileFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <array>
#include <memory>

namespace {

// Called from the constructor's initializer list, so KORVAN_ROOT is set before the workspace and
// the pipeline are made. The variable stays set for the rest of the process.
CSettingsStore SettingsIn(const QTemporaryDir& dir)
{
    // The build tree is the installation root of the profiles and the wrappers.
    qputenv("KORVAN_ROOT", KORVAN_BUILD_ROOT);
    CSettingsStore settings;
    settings.m_SystemPath = dir.path() + "/system/";
    QDir().mkpath(settings.m_SystemPath);
    return settings;
}

}  // namespace

// Members are built in the order the class declares them: m_tmp must come before m_settings, and
// m_settings and m_ui before the objects that take them.
BuildTest::BuildTest()
    : m_settings(SettingsIn(m_tmp)),
      m_ws(m_settings, m_ui),
      m_build(m_settings, m_ws, m_ui, m_state)
{
    m_ui.SetOutputSink([](const QString&) {});
    m_ui.SetErrorSink([](const QString&) {});
    m_ui.SetMacroRunning(false);
    BuildHooks hooks;
    hooks.debugSessionActive = [this] { return m_sessionActive; };
    hooks.stopDebugger = [this] {
        ++m_debuggerStops;
        m_sessionActive = false;
    };
    hooks.startProgram = [this] {
        ++m_programStarts;
        // Takes 8 back out of the state in place of a real program start.
        m_state.Remove(8);
    };
    hooks.startFlashUpdate = [this] { ++m_flashUpdates; };
    hooks.buildResult = [this](bool ok) { m_results << (ok ? "ok" : "error"); };
    hooks.openAtLine = [this](const QString& path, int line) {
        m_openedPath = path;
        m_openedLine = line;
    };
    m_build.SetHooks(hooks);
}

BuildTest::~BuildTest()
{
    // A failed ASSERT can end a test while its batch still runs. Waiting here, while the members
    // still exist, keeps the pipeline and the temporary directory from being torn down under it.
    WaitForBuild(60000);
}

QString BuildTest::Path(const QString& relative) const
{
    return m_tmp.path() + "/" + relative;
}

void BuildTest::Write(const QString& relative, const QByteArray& bytes) const
{
    // A failing ASSERT leaves only this helper; the calling test is marked as failed but carries
    // on.
    ASSERT_TRUE(KorvanTest::WriteFile(Path(relative), bytes)) << relative.toStdString();
}

QByteArray BuildTest::Bytes(const QString& relative) const
{
    return KorvanTest::ReadFile(Path(relative));
}

QString BuildTest::CopySample(const QString& name, const QString& to) const
{
    const QString from = QStringLiteral(KORVAN_SAMPLES "/") + name;
    const QString target = Path(to.isEmpty() ? name : to);
    QDir().mkpath(target);
    const QDir source(from);
    for (const QFileInfo& info :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (info.isDir()) {
            // Both names grow by the subdirectory, so sample "s" with a directory "inc" recurses
            // as "s/inc" to "s/inc". QFile::copy does not overwrite, so a file already at the
            // target is kept.
            CopySample(name + "/" + info.fileName(),
                       (to.isEmpty() ? name : to) + "/" + info.fileName());
        } else {
            QFile::copy(info.absoluteFilePath(), target + "/" + info.fileName());
        }
    }
    return target;
}

void BuildTest::Open(const QString& dir, const QString& name)
{
    ASSERT_TRUE(m_ws.OpenWorkspace(Path(dir), name));
}

void BuildTest::WriteProject(const QString& dir, const QString& name, const QStringList& sources,
                             const QStringList& extraOption)
{
    QStringList lines{"[target file]", "1=" + name + ".exe", "[source file]",
                      QStringLiteral("count=%1").arg(sources.size())};
    for (int i = 0; i < sources.size(); ++i) {
        lines << QStringLiteral("%1=%2").arg(i + 1).arg(sources[i]);
    }
    // The extra lines follow the defaults inside [Option]. Unlike BuildPipeline::Project, a
    // repeated key does not remove its default.
    lines << "[Option]"
          << "CompilerPath=C:\\KORVAN\\BIN\\NEW\\ROZOD.EXE"
          << "CompilerOption=--debug -I C:\\KORVAN\\INCLUDE_NEW -L C:\\KORVAN\\LIB\\BUILD\\SMALL"
          << "AsmPath=C:\\KORVAN\\BIN\\NEW\\ASX8051.EXE"
          << "AsmOption=-cjl"
          << "LinkerPath=C:\\KORVAN\\BIN\\NEW\\ASLINK.EXE"
          << "CompilerStyle=2"
          << "BackupType=4" << extraOption;
    Write(dir + "/" + name + ".tvp", lines.join("\r\n").toUtf8() + "\r\n");
}

bool BuildTest::WaitForBuild(int timeoutMs)
{
    return KorvanTest::WaitUntil(
        [this] {
            // A state of 8 counts as idle, but 9 does not. The timers must be checked too: between
            // a stopped debugger and the retry no batch runs, and the wait would otherwise end
            // early.
            return !m_build.IsRunning() && (m_state.Value() & ~8) == 0 &&
                   !m_ui.TimerArmed(IUserInterface::TimerBuildAndRun) &&
                   !m_ui.TimerArmed(IUserInterface::TimerRebuildAll);
        },
        timeoutMs);
}

QString BuildTest::BuildTab() const
{
    return m_ui.TabText(IUserInterface::TabBuild);
}

void BuildTest::SetAge(const QString& path, int secondsAgo)
{
    QFile file(path);
    // ReadWrite gives the open handle that setFileTime needs without truncating the contents. It
    // also creates a missing file, so a mistyped path yields an empty one and no failure.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    const QDateTime when = QDateTime::currentDateTime().addSecs(-secondsAgo);
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

HexFacts ReadHexFacts(const QByteArray& hex)
{
    HexFacts facts;
    auto image = std::make_unique<std::array<std::uint8_t, 65536>>();
    // Addresses that no record fills count as erased bytes of 0xFF in the quintark sum.
    image->fill(0xFF);
    for (const QByteArray& raw : hex.split('\n')) {
        const QByteArray line = raw.trimmed();
        // The shortest record is ":" and ten hex digits for count, address, type and checksum.
        if (!line.startsWith(':') || line.size() < 11) {
            continue;
        }
        const QByteArray bytes = QByteArray::fromHex(line.mid(1));
        const int count = static_cast<std::uint8_t>(bytes[0]);
        const int address =
            (static_cast<std::uint8_t>(bytes[1]) << 8) | static_cast<std::uint8_t>(bytes[2]);
        const int type = static_cast<std::uint8_t>(bytes[3]);
        if (type == 1) {
            break;
        }
        // Other record types are passed over, so addresses stay the plain 16-bit ones of the data
        // records.
        if (type != 0) {
            continue;
        }
        ++facts.records;
        for (int i = 0; i < count; ++i) {
            const std::uint8_t b = static_cast<std::uint8_t>(bytes[4 + i]);
            facts.sum += b;
            if (address + i < 65536) {
                (*image)[static_cast<std::size_t>(address + i)] = b;
            }
        }
        // Sixteen bytes at 0x0100 give 256 + 16 - 1 = 271.
        facts.highest = std::max(facts.highest, address + count - 1);
    }
    std::uint32_t total = 0;
    // The range includes address 0 even without data, so an empty image gives 0xFF.
    for (int a = 0; a <= facts.highest; ++a) {
        total += (*image)[static_cast<std::size_t>(a)];
    }
    facts.quintark = static_cast<std::uint16_t>(total);
    return facts;
}
