// The kelvaspar program with operation options against rariro-sim processes, as users script
// it: exit status, the lines per step and port, and the chips read back afterwards.
#include "HexText.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"
#include "hex/IntelHex.h"
#include "support/link/SimulatorProcess.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace IspTest;
using LinkTest::CSimulatorProcess;

namespace {

// The exit code is -1 when the program crashed, could not be started or overran its time; in the
// last two cases both texts are empty too.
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
    // False also when the program could not be started; killing it then has no effect.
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

// Test data that never contains 0xFF: the remainder is at most 250, so no byte can be mistaken for
// an erased one. Pattern(1000, 7) starts 7, 38, 69, and at index 8 the sum 255 wraps to 4.
std::vector<std::uint8_t> Pattern(int count, int seed)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
        bytes.push_back(static_cast<std::uint8_t>((i * 31 + seed) % 251));
    }
    return bytes;
}

// The step lines, without their figures and without the image's checksum line.
QStringList WithoutTimes(const QString& out)
{
    QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString& line) { return line.startsWith(u"image "); });
    for (QString& line : lines) {
        line = line.section(u',', 0, 0);  // "write ok, 1024 bytes in ..." -> "write ok"
    }
    return lines;
}

// Gives a test as many simulators as it asks for and reads their chips back through the program
// itself.
class KelvasparCommandLineTest : public testing::Test {
protected:
    CSimulatorProcess& Simulator(const QStringList& arguments)
    {
        // Held by pointer, so that a reference handed out earlier stays valid when the list grows.
        // The simulators run until the fixture is destroyed.
        m_sims.push_back(std::make_unique<CSimulatorProcess>());
        EXPECT_TRUE(m_sims.back()->Start(arguments)) << m_sims.back()->Output().toStdString();
        return *m_sims.back();
    }
    QString Image(const std::vector<std::uint8_t>& bytes, int address = 0)
    {
        // The counter is shared with ReadBack, so no file name is used twice in a test.
        const QString path = m_dir.filePath(QStringLiteral("image%1.hex").arg(m_images++));
        EXPECT_TRUE(WriteText(path, HexText(address, bytes)));
        return path;
    }
    // Reads the chip with a separate run of the program. The device is fixed here, so the
    // simulator on that port must be a ZENVA2.1 as well.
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
    EXPECT_EQ(lines.size(), 12);
    for (const QString& port : ports) {
        EXPECT_EQ(lines.filter(port + ": "), (QStringList{port + ": erase ok", port + ": write ok",
                                                          port + ": verify ok", port + ": ok"}));
    }
    for (const QString& port : ports) {
        const QByteArray chip = ReadBack(port);
        ASSERT_EQ(chip.size(), 0x1C00);
        EXPECT_EQ(chip.left(1000), QByteArray(reinterpret_cast<const char*>(bytes.data()), 1000));
        EXPECT_EQ(chip.mid(1000), QByteArray(0x1C00 - 1000, '\xFF'));
    }
}

TEST_F(KelvasparCommandLineTest, AWriterSetToAnotherDeviceIsRefusedNamingBoth)
{
    const QString port = Simulator({"--device", "ZENVA2.1"}).LinkPath();
    const CRun run = RunKelvaspar(
        {"--port", port, "--device", "ZENVA2.0", "--erase", "--write", Image(Pattern(16, 1))});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(WithoutTimes(run.out).isEmpty()) << run.out.toStdString();
    EXPECT_EQ(run.err, "the writer is set to ZENVA2.1, not ZENVA2.0\n");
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
    EXPECT_EQ(run.exitCode, 5);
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

    // The suffix selects Intel HEX, in capitals too; the .bin file of ReadBack gets raw bytes.
    const QString hex = m_dir.filePath("code.HEX");
    run = RunKelvaspar({"--port", port, "--device", "ZENVA2.1", "--read", hex});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    auto image = std::make_unique<ProgramImage>();
    // The code's last byte is at 0x47, and its record runs from 0x40 to 0x4F, which is the last
    // address in the file.
    EXPECT_EQ(ReadImage(hex, *image), 0x4F);  // whole 16-byte records
    EXPECT_TRUE(std::equal(code.begin(), code.end(), image->begin() + 0x20));

    const QByteArray raw = ReadBack(port, {"--eeprom"});
    ASSERT_EQ(raw.size(), 0x400);
    // The raw file starts at the EEPROM's first address, 0x1C00, so data written to 0x1C10 is
    // found at offset 0x10.
    EXPECT_EQ(raw.mid(0x10, 20), QByteArray(reinterpret_cast<const char*>(eeprom.data()), 20));
}

// The writer was specified with a 10 ms pause before each read command of verify and read: the
// command line keeps it (64 reads of 16 bytes for the 1 KiB EEPROM take at least 640 ms, a
// bound that load can only make longer), and --fast-reads reads the same bytes without it.
TEST_F(KelvasparCommandLineTest, ReadsArePacedUnlessFastReadsIsAsked)
{
    const QString port = Simulator({"--device", "ZENVA2.1"}).LinkPath();
    const std::vector<std::uint8_t> eeprom = Pattern(48, 9);
    CRun run = RunKelvaspar(
        {"--port", port, "--device", "ZENVA2.1", "--eeprom", "--write", Image(eeprom, 0x1C00)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QString paced = m_dir.filePath("paced.bin");
    run = RunKelvaspar({"--port", port, "--device", "ZENVA2.1", "--eeprom", "--read", paced});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QRegularExpressionMatch line =
        QRegularExpression(R"(read ok, 1024 bytes in ([0-9.]+) s)").match(run.out);
    ASSERT_TRUE(line.hasMatch()) << run.out.toStdString();
    EXPECT_GE(line.captured(1).toDouble(), 0.64);

    const QByteArray fast = ReadBack(port, {"--eeprom", "--fast-reads"});
    EXPECT_EQ(fast, KorvanTest::ReadFile(paced));
    EXPECT_EQ(fast.left(48), QByteArray(reinterpret_cast<const char*>(eeprom.data()), 48));
}

// The production line's checks: the image's checksum printed and held to the expected one, a
// line per chip in the log, and the exit status telling a verify failure from others.
TEST_F(KelvasparCommandLineTest, ChecksumLogLineAndExitStatusPerChip)
{
    const QString port = Simulator({"--device", "ZENVA2.1"}).LinkPath();
    const std::vector<std::uint8_t> bytes = Pattern(100, 5);
    unsigned sum = 0;
    for (const std::uint8_t b : bytes) {
        sum += b;
    }
    const QString checksum = QString::asprintf("0x%4.4X", sum & 0xFFFF);
    const QString wrong = QString::asprintf("%4.4X", (sum + 1) & 0xFFFF);
    const QString image = Image(bytes);
    const QString log = m_dir.filePath("line.log");
    const QStringList write = {"--port", port, "--device", "ZENVA2.1", "--log", log, "--write"};

    CRun run = RunKelvaspar(write + QStringList{"--erase", "--expect-checksum", wrong, image});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "image " + image + ": checksum " + checksum + "\n");
    EXPECT_EQ(run.err, QStringLiteral("kelvaspar: %1: checksum %2, expected 0x%3\n")
                           .arg(image, checksum, wrong));

    run = RunKelvaspar(write + QStringList{"--erase", "--expect-checksum", checksum, image});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Written over without an erase, another image cannot take: a verify failure.
    const QString other = Image(Pattern(100, 9));
    run = RunKelvaspar(write + QStringList{other});
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith("verify fail at address[0x0]")) << run.err.toStdString();

    const QStringList lines =
        QString::fromUtf8(KorvanTest::ReadFile(log)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QStringList passed = lines[0].split(u'\t');
    ASSERT_EQ(passed.size(), 6);
    EXPECT_TRUE(QDateTime::fromString(passed[0], Qt::ISODate).isValid()) << passed[0].toStdString();
    EXPECT_EQ(passed.mid(1), (QStringList{port, image, checksum, "verify", "ok"}));
    EXPECT_EQ(lines[1].split(u'\t').mid(2, 4),
              (QStringList{other, lines[1].split(u'\t')[3], "verify", "verify"}));
}

TEST_F(KelvasparCommandLineTest, AutoUsesTheSavedSteps)
{
    const QString port = Simulator({"--device", "ZENVA2.1", "--isp-status", "3"}).LinkPath();
    const std::vector<std::uint8_t> bytes = Pattern(100, 5);
    const CRun run = RunKelvaspar({"--port", port, "--device", "ZENVA2.1", "--auto", Image(bytes)});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The auto run is reported as a single step, so only the read-back shows that it wrote the
    // image.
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
        // Wrong usage gives 2, while a run that was tried and failed gives 1, so a script can tell
        // them apart.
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
    // The program inherits both variables. The offscreen platform lets it draw its window without
    // a display.
    KorvanTest::ScopedEnv platform("QT_QPA_PLATFORM", QByteArray("offscreen"));
    KorvanTest::ScopedEnv grab("KELVASPAR_SCREENSHOTS", shots.toLocal8Bit());
    // A port and an image alone are no operation, so the second row must open the dialog as well.
    for (const QStringList& arguments :
         {QStringList{}, QStringList{"--port", "COM2", Image({1})}}) {
        // Removed before each run, so that a picture from the first cannot make the second pass.
        QDir(shots).removeRecursively();
        const CRun run = RunKelvaspar(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << "the usage was printed";
        EXPECT_TRUE(KorvanTest::ReadFile(shots + "/kelvaspar-main.png").startsWith("\x89PNG"))
            << arguments.join(u' ').toStdString();
    }
}

// Without a display, options but no operation are bad usage (the dialog cannot open).
TEST_F(KelvasparCommandLineTest, OptionsWithoutAnOperationAndNoDisplayAreBadUsage)
{
    KorvanTest::ScopedEnv platform("QT_QPA_PLATFORM", std::nullopt);
    KorvanTest::ScopedEnv x("DISPLAY", std::nullopt);
    KorvanTest::ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    const CRun run = RunKelvaspar({"--port", "COM2", "--device", "ZENVA2.1"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith("kelvaspar: no display found")) << run.err.toStdString();
}

TEST_F(KelvasparCommandLineTest, UnusableImageOrPortFails)
{
    CRun run = RunKelvaspar({"--port", m_dir.filePath("none"), "--verify", Image({1}, 0x3000)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.endsWith(": Adderss Range must fit to 0x0000~0x1BFF.\n"))
        << run.err.toStdString();
    // A damaged image is refused before the port is touched, naming the line.
    const QString damaged = m_dir.filePath("damaged.hex");
    ASSERT_TRUE(WriteText(damaged, ":0100000011EE\n:0300100012\n:0100200034AB\n:00000001FF\n"));
    run = RunKelvaspar({"--port", m_dir.filePath("none"), "--write", damaged});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.endsWith(damaged + ": line 2: record shorter than its byte count\n"))
        << run.err.toStdString();
    run = RunKelvaspar({"--port", m_dir.filePath("none"), "--device", "ZENVA2.1", "--erase"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, "The initialization of COM port was failed!!!\n" + m_dir.filePath("none") +
                           ": no such device (errno 2: No such file or directory)\n");
}

}  // namespace

// --read replaces a regular file only whole, and writes a FIFO or device through (never
// replacing it with a file); every failure names its cause and keeps the old file.
TEST_F(KelvasparCommandLineTest, ReadKeepsTheOldFileOnAFullTmpfsAndWritesDevicesThrough)
{
    const QString port = Simulator({"--device", "ZENVA2.1"}).LinkPath();
    const QStringList read{"--port", port, "--device", "ZENVA2.1", "--read"};
    // Enough code that its HEX text needs several pages of disk.
    CRun run = RunKelvaspar(
        {"--port", port, "--device", "ZENVA2.1", "--erase", "--write", Image(Pattern(8000, 9))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    run = RunKelvaspar(read + QStringList{"/dev/full"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "cannot write /dev/full: No space left on device\n");
    EXPECT_TRUE(QFileInfo("/dev/full").exists() && !QFileInfo("/dev/full").isFile());

    const QString fifo = m_dir.filePath("fifo.bin");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray received;
    std::thread reader([&] {
        QFile in(fifo);
        if (in.open(QIODevice::ReadOnly)) {  // waits for kelvaspar's end
            received = in.readAll();
        }
    });
    run = RunKelvaspar(read + QStringList{fifo});
    reader.join();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(received, ReadBack(port));  // what a read into a regular file gets
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    KorvanTest::CSmallDisk disk(64);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "the full-disk case needs root to mount a tmpfs";
    }
    const QString old = disk.Path("old.hex");
    const QByteArray before = QByteArray(11533, 'x');
    ASSERT_TRUE(KorvanTest::WriteFile(old, before));
    ASSERT_TRUE(disk.Fill(4096));
    run = RunKelvaspar(read + QStringList{old});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "cannot write " + old + ": No space left on device\n");
    EXPECT_EQ(KorvanTest::ReadFile(old), before);
}
