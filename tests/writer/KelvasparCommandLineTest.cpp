// The kelvaspar program with operation options against rariro-sim processes, as users script
// it: exit status, the lines per step and port, and the chips read back afterwards.
#include "HexText.h"
#include "TestEnvironment.h"
#include "hex/IntelHex.h"
#include "support/link/SimulatorProcess.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace IspTest;
using LinkTest::CSimulatorProcess;

namespace {

struct CRun {
    int exitCode = -1;
    QString out;
    QString err;
};

CRun RunKelvaspar(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(KORVAN_BIN_DIR "/kelvaspar"), arguments);
    CRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

std::vector<std::uint8_t> Pattern(int count, int seed)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
        bytes.push_back(static_cast<std::uint8_t>((i * 31 + seed) % 251));
    }
    return bytes;
}

QStringList WithoutTimes(const QString& out)
{
    QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines) {
        line = line.section(u',', 0, 0);  // "write ok, 1024 bytes in ..." -> "write ok"
    }
    return lines;
}

class KelvasparCommandLineTest : public testing::Test {
protected:
    CSimulatorProcess& Simulator(const QStringList& arguments)
    {
        m_sims.push_back(std::make_unique<CSimulatorProcess>());
        EXPECT_TRUE(m_sims.back()->Start(arguments)) << m_sims.back()->Output().toStdString();
        return *m_sims.back();
    }
    QString Image(const std::vector<std::uint8_t>& bytes, int address = 0)
    {
        const QString path = m_dir.filePath(QStringLiteral("image%1.hex").arg(m_images++));
        EXPECT_TRUE(WriteText(path, HexText(address, bytes)));
        return path;
    }
    QByteArray ReadBack(const QString& port, const QStringList& extra = {})
    {
        const QString out = m_dir.filePath(QStringLiteral("read%1.bin").arg(m_images++));
        const CRun run = RunKelvaspar(
            QStringList{"--port", port, "--device", "ZENVA2.1", "--read", out} + extra);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return KorvanTest::ReadFile(out);
    }

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<CSimulatorProcess>> m_sims;
    int m_images = 0;
};

TEST_F(KelvasparCommandLineTest, ThreeWritersAtOnceEachReportedOnItsOwnLines)
{
    QStringList ports;
    for (int i = 0; i < 3; ++i) {
        ports.append(Simulator({"--device", "ZENVA2.1"}).LinkPath());
    }
    const std::vector<std::uint8_t> bytes = Pattern(1000, 7);
    // Out of order on the line: they run erase, write, verify.
    const CRun run = RunKelvaspar({"--verify", "--ports", ports.join(u','), "--device", "ZENVA2.1",
                                   "--baud", "115200", "--write", "--erase", Image(bytes)});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    const QStringList lines = WithoutTimes(run.out);
    EXPECT_EQ(lines.size(), 9);
    for (const QString& port : ports) {
        EXPECT_EQ(lines.filter(port + ": "),
                  (QStringList{port + ": erase ok", port + ": write ok", port + ": verify ok"}));
    }
    for (const QString& port : ports) {
        const QByteArray chip = ReadBack(port);
        ASSERT_EQ(chip.size(), 0x1C00);
        EXPECT_EQ(chip.left(1000), QByteArray(reinterpret_cast<const char*>(bytes.data()), 1000));
        EXPECT_EQ(chip.mid(1000), QByteArray(0x1C00 - 1000, '\xFF'));
    }
}

TEST_F(KelvasparCommandLineTest, FirstFailingStepEndsTheRunWithItsMessage)
{
    const QString port = Simulator({"--device", "ZENVA2.1"}).LinkPath();
    const CRun run = RunKelvaspar(
        {"--port", port, "--device", "ZENVA2.0", "--erase", "--write", Image(Pattern(16, 1))});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(WithoutTimes(run.out), QStringList{"erase failed"});
    EXPECT_EQ(run.err, "erase fail[8a]\nZENVA2.0 answers an erase with [82], this chip with [8a]: "
                       "is the chip on the line another device?\n");
}

// A new user's first write: no settings, no device named, the simulated Rariro52 that the run
// starts itself on a private pseudo-terminal and stops at its end.
TEST_F(KelvasparCommandLineTest, TheSimulatorPortProgramsAndVerifiesWithNothingSet)
{
    const QString tmp = m_dir.filePath("tmp");
    const QString system = m_dir.filePath("fresh-system");
    QDir().mkpath(tmp);
    QDir().mkpath(system);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", tmp);
    environment.insert("KORVAN_SYSTEM_DIR", system);
    process.setProcessEnvironment(environment);
    const std::vector<std::uint8_t> bytes = Pattern(700, 5);
    process.start(QStringLiteral(KORVAN_BIN_DIR "/kelvaspar"),
                  {"--port", "simulator", "--auto", Image(bytes)});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(WithoutTimes(QString::fromLocal8Bit(process.readAllStandardOutput())),
              QStringList{"auto ok"});
    EXPECT_EQ(err, "kelvaspar: no --device given: assuming ZENVA2.1, the dialog's last choice\n");
    EXPECT_EQ(KorvanTest::SimulatorsUnder(tmp), QList<int>{});
    EXPECT_EQ(QDir(tmp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
}

TEST_F(KelvasparCommandLineTest, LockedChipFailsTheVerify)
{
    const QString port = Simulator({"--device", "ZENVA2.1"}).LinkPath();
    const QString image = Image(Pattern(64, 2));
    CRun run = RunKelvaspar(
        {"--port", port, "--device", "ZENVA2.1", "--erase", "--write", "--lock", "2", image});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(WithoutTimes(run.out), (QStringList{"erase ok", "write ok", "verify ok", "lock ok"}));
    run = RunKelvaspar({"--port", port, "--device", "ZENVA2.1", "--verify", image});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "read fail at address[0x0],response[0xfe] Locking\n");
}

TEST_F(KelvasparCommandLineTest, ReadWritesIntelHexOrRawBytes)
{
    const QString port = Simulator({"--device", "ZENVA2.1"}).LinkPath();
    const std::vector<std::uint8_t> code = Pattern(40, 3);
    const std::vector<std::uint8_t> eeprom = Pattern(20, 4);
    CRun run = RunKelvaspar(
        {"--port", port, "--device", "ZENVA2.1", "--erase", "--write", Image(code, 0x20)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = RunKelvaspar(
        {"--port", port, "--device", "ZENVA2.1", "--eeprom", "--write", Image(eeprom, 0x1C10)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QString hex = m_dir.filePath("code.HEX");
    run = RunKelvaspar({"--port", port, "--device", "ZENVA2.1", "--read", hex});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    auto image = std::make_unique<ProgramImage>();
    EXPECT_EQ(ReadImage(hex, *image), 0x4F);  // whole 16-byte records
    EXPECT_TRUE(std::equal(code.begin(), code.end(), image->begin() + 0x20));

    const QByteArray raw = ReadBack(port, {"--eeprom"});
    ASSERT_EQ(raw.size(), 0x400);
    EXPECT_EQ(raw.mid(0x10, 20), QByteArray(reinterpret_cast<const char*>(eeprom.data()), 20));
}

TEST_F(KelvasparCommandLineTest, AutoUsesTheSavedSteps)
{
    const QString port = Simulator({"--device", "ZENVA2.1", "--isp-status", "3"}).LinkPath();
    const std::vector<std::uint8_t> bytes = Pattern(100, 5);
    const CRun run = RunKelvaspar({"--port", port, "--device", "ZENVA2.1", "--auto", Image(bytes)});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(WithoutTimes(run.out), QStringList{"auto ok"});
    EXPECT_EQ(ReadBack(port).left(100),
              QByteArray(reinterpret_cast<const char*>(bytes.data()), 100));
}

TEST_F(KelvasparCommandLineTest, BadUsageSaysWhatIsWrongAndPointsToHelp)
{
    const QStringList rows[] = {{"--lock", "9"},
                                {"--write"},
                                {"--frobnicate"},
                                {"--device", "ZENVA1.1", "--eeprom", "--erase"}};
    for (const QStringList& arguments : rows) {
        const CRun run = RunKelvaspar(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.err.startsWith("kelvaspar: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith("\nTry 'kelvaspar --help' for more information.\n"))
            << run.err.toStdString();
    }
}

// Without an operation option the program is its dialog (grabbed here, then closed).
TEST_F(KelvasparCommandLineTest, WithoutAnOperationOptionTheDialogOpens)
{
    const QString shots = m_dir.filePath("shots");
    KorvanTest::ScopedEnv platform("QT_QPA_PLATFORM", QByteArray("offscreen"));
    KorvanTest::ScopedEnv grab("KELVASPAR_SCREENSHOTS", shots.toLocal8Bit());
    for (const QStringList& arguments :
         {QStringList{}, QStringList{"--port", "COM2", Image({1})}}) {
        QDir(shots).removeRecursively();
        const CRun run = RunKelvaspar(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << "the usage was printed";
        EXPECT_TRUE(KorvanTest::ReadFile(shots + "/kelvaspar-main.png").startsWith("\x89PNG"))
            << arguments.join(u' ').toStdString();
    }
}

TEST_F(KelvasparCommandLineTest, UnusableImageOrPortFails)
{
    CRun run = RunKelvaspar({"--port", m_dir.filePath("none"), "--verify", Image({1}, 0x3000)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.endsWith(": Adderss Range must fit to 0x0000~0x1BFF.\n"))
        << run.err.toStdString();
    run = RunKelvaspar({"--port", m_dir.filePath("none"), "--device", "ZENVA2.1", "--erase"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "The initialization of COM port was failed!!!\n" + m_dir.filePath("none") +
                           ": no such device (errno 2: No such file or directory)\n");
}

}  // namespace
