// The kelvaspar program against the simulator's serving code in this test, the chips read
// directly from the simulator's programmer role afterwards: a file that a read saved writes an
// identical chip, a dump's zeros stay zeros, and a file that is no image programs nothing.
#include "SimulatedWriter.h"
#include "TestEnvironment.h"
#include "isp/TextDumpFormat.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using IspTest::CSimulatedWriter;

namespace {

// The tests compare this many bytes from address 0 and leave the rest of the chip's contents out.
constexpr int kCodeSize = 0x1C00;  // ZENVA2.1

// An exit code of -1 means that the program did not end normally or not in time, so it cannot pass
// for a real exit code of 0 or 1.
struct CRun {
    int exitCode = -1;
    QString err;
};

// Blocks until the program ends, for at most two minutes. After a time-out it is killed and waited
// for, so that no running child is left when the QProcess is destroyed; err is then empty.
CRun RunKelvaspar(const CSimulatedWriter& sim, const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(KORVAN_BIN_DIR "/kelvaspar"),
                  QStringList{"--port", sim.DevicePath(), "--device", "ZENVA2.1", "--baud",
                              "115200"} +
                      arguments);
    CRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// Stops the simulator before the chip is copied, so that no command can change it meanwhile. It is
// not started again here, so call this after the last program run.
std::vector<std::uint8_t> Code(CSimulatedWriter& sim)
{
    sim.Stop();
    const auto contents = sim.Chip().Contents();
    return {contents.begin(), contents.begin() + kCodeSize};
}

// Code with whole lines of zeros and of 0xFF between the other bytes.
std::vector<std::uint8_t> MasterCode()
{
    std::vector<std::uint8_t> code(kCodeSize);
    for (int a = 0; a < kCodeSize; ++a) {
        const int line = a / 16;
        // Lines repeat in groups of five: the second is zeros, the fourth 0xFF, and the others
        // count up in steps of 7 modulo 256. Address 0 gives 3, address 1 gives 10, and address 37
        // gives 262, stored as 6.
        code[static_cast<std::size_t>(a)] = line % 5 == 1   ? 0x00
                                            : line % 5 == 3 ? 0xFF
                                                            : static_cast<std::uint8_t>(a * 7 + 3);
    }
    return code;
}

TEST(ChipImageFileTest, AChipReadToABinFileWritesAnIdenticalChip)
{
    QTemporaryDir dir;
    const std::vector<std::uint8_t> master = MasterCode();
    CSimulatedWriter source;
    ASSERT_TRUE(source.Chip().Program(0, master) == Sim::EFlashResult::Ok);
    source.Start();
    const QString file = dir.filePath("master.bin");
    CRun run = RunKelvaspar(source, {"--read", file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Code(source), master);

    // A second simulator with a chip of its own, so the bytes found on it can only have come
    // through the file.
    CSimulatedWriter clone;
    clone.Start();
    run = RunKelvaspar(clone, {"--erase", "--write", file});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Code(clone), master);
}

TEST(ChipImageFileTest, EveryLineOfATextDumpIsProgrammed)
{
    QTemporaryDir dir;
    std::vector<std::uint8_t> bytes(64, 0x5A);
    // Bytes 16 to 31 become zeros between lines of 0x5A, so a writer that skipped zero lines would
    // leave 0xFF there and fail the comparison.
    std::fill_n(bytes.begin() + 16, 16, 0x00);
    const QString file = dir.filePath("image.rom");
    ASSERT_TRUE(KorvanTest::WriteFile(file, FormatTextDump(bytes)));
    CSimulatedWriter sim;
    sim.Start();
    const CRun run = RunKelvaspar(sim, {"--erase", "--write", file});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::vector<std::uint8_t> code = Code(sim);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), code.begin()));
    // Address 64 is the first one after the image and must still be erased.
    EXPECT_EQ(code[64], 0xFF);
}

TEST(ChipImageFileTest, AFileThatIsNoImageIsRefusedBeforeTheChipIsTouched)
{
    QTemporaryDir dir;
    const std::vector<std::uint8_t> held(256, 0x42);
    const struct {
        const char* name;
        QByteArray bytes;
        int line;
    } rows[] = {
        {"notes.bin", "hello world\n", 1},
        {"short.bin", QByteArray(100, '\x01'), 1},
        {"typo.bin", FormatTextDump(held) + "12 3Z 45\n", 17},
    };
    for (const auto& row : rows) {
        const QString file = dir.filePath(QString::fromLatin1(row.name));
        ASSERT_TRUE(KorvanTest::WriteFile(file, row.bytes));
        CSimulatedWriter sim;
        ASSERT_TRUE(sim.Chip().Program(0, held) == Sim::EFlashResult::Ok);
        sim.Start();
        // Erasing is requested too, so the old bytes survive only if the file is checked before
        // the erase begins.
        const CRun run = RunKelvaspar(sim, {"--erase", "--write", file});
        EXPECT_EQ(run.exitCode, 1) << row.name;
        EXPECT_TRUE(run.err.startsWith(
            QStringLiteral("kelvaspar: %1: line %2 is not a text dump line").arg(file).arg(row.line)))
            << run.err.toStdString();
        const std::vector<std::uint8_t> code = Code(sim);
        EXPECT_TRUE(std::equal(held.begin(), held.end(), code.begin())) << row.name;
    }
}

}  // namespace
