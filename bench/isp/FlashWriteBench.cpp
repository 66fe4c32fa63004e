// Writes images with `kelvaspar --write` (which verifies) to rariro-sim timed as a real line, and
// compares the payload rate with the wire limit of the binary flash frame: per frame of n data
// bytes the PC sends "+$pf", four header bytes, the data and "#OK" (n + 11 bytes) and the writer
// answers "$83#OK" (6 bytes), each byte 10 bits on the line. The verify's rate is compared with
// the wire limit of one read per 16-byte block: "$isp_read_flash,AAAA,0010#OK" (28 bytes) and
// its answer "$84," with 32 digits and "#OK" (39 bytes); every block is read twice, so the
// verify's ratio shows that cost (about 0.5 at best).
//
//   flash_write_bench [--baud N] [benchmark flags]
//
// After the 60 KiB write, `kelvaspar --read` reads the whole chip back, compared with the same
// read limit (its blocks are read twice too).
//
// Results: flash_write_wire_ratio (60 KiB in 240-byte frames to ZENVA2.0), the same for 32-byte
// frames (7 KiB to ZENVA2.1), flash_write_verify_wire_ratio (the 60 KiB write and its verify
// against the wire time of both), flash_verify_wire_ratio, flash_read_wire_ratio, and
// gang_speedup: four writers with --ports against one port, as four times the one-port time over
// the four-port time (both the whole program's run).
#include "support/link/SimulatorProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A step's closing line as the program prints it: "read ok, 63488 bytes in 5.71 s (...)".
struct CStep {
    long long bytes = 0;
    double seconds = 0;
};

struct CWriteRun {
    bool ok = false;
    CStep write;  // the write step as the program reports it
    CStep verify;
    CStep read;
    double wallSeconds = 0;  // the whole program
    QString output;
};

CStep StepOf(const QString& output, const QString& step)
{
    const QRegularExpression line(step + QStringLiteral(" ok, (\\d+) bytes in ([0-9.]+) s"));
    const auto match = line.match(output);
    return match.hasMatch() ? CStep{match.captured(1).toLongLong(), match.captured(2).toDouble()}
                            : CStep{};
}

// Builds Intel HEX text in records of up to 16 bytes. The address field has four hex digits, so an
// image must not exceed 64 KiB; the largest here is 60 KiB.
QByteArray HexImage(int bytes)
{
    QByteArray text;
    for (int a = 0; a < bytes; a += 16) {
        const int n = std::min(16, bytes - a);
        unsigned sum = static_cast<unsigned>(n + (a >> 8) + (a & 0xFF));
        QByteArray record = QString::asprintf(":%02X%04X00", n, a).toLatin1();
        for (int i = 0; i < n; ++i) {
            // The remainder keeps values within 0 to 254, so no data byte is FF.
            const unsigned value = static_cast<unsigned>((a + i) * 7 + 1) % 255;
            record += QString::asprintf("%02X", value).toLatin1();
            sum += value;
        }
        // The checksum is the two's complement of the record's byte sum. For the first record 16 +
        // 856 = 872 = 368h, low byte 68h, giving 98h. The outer mask turns 100h into 00 when the
        // low byte is zero.
        text += record + QString::asprintf("%02X\n", (0x100 - (sum & 0xFF)) & 0xFF).toLatin1();
    }
    return text + ":00000001FF\n";
}

// Runs kelvaspar with the operation options on the ports.
CWriteRun RunWriter(const QStringList& ports, const QString& device, int baud,
                    const QStringList& operations)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer wall;
    wall.start();
    process.start(QStringLiteral(KORVAN_BIN_DIR "/kelvaspar"),
                  QStringList{ports.size() == 1 ? "--port" : "--ports", ports.join(u','),
                              "--device", device, "--baud", QString::number(baud)} +
                      operations);
    CWriteRun run;
    if (!process.waitForFinished(600000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.wallSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    run.output = QString::fromLocal8Bit(process.readAll());
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    run.write = StepOf(run.output, QStringLiteral("write"));
    run.verify = StepOf(run.output, QStringLiteral("verify"));
    run.read = StepOf(run.output, QStringLiteral("read"));
    return run;
}

// The 17 is the 11 framing bytes plus the 6-byte answer. At 115200 baud, 240 * 115200 / 2570 gives
// about 10758 B/s, while 32-byte frames reach only about 7523 B/s.
double WireLimit(int frame, int baud)
{
    return frame / ((frame + 17) * 10.0 / baud);
}

struct CMeasure {
    const char* name;
    QString device;
    int frame;
    int bytes;
    int writers;
    bool readBack;  // then read the whole chip back through another run of the program
    CWriteRun run;
    CWriteRun readRun;
};

}  // namespace

int main(int argc, char** argv)
{
    int baud = 115200;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--baud") == 0 && i + 1 < argc) {
            baud = std::atoi(argv[++i]);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    qputenv("KORVAN_SYSTEM_DIR", dir.path().toLocal8Bit());
    std::vector<CMeasure> measures = {
        {"flash_write/240_byte_frames", "ZENVA2.0", 240, 60 * 1024, 1, true, {}, {}},
        {"flash_write/32_byte_frames", "ZENVA2.1", 32, 7 * 1024, 1, false, {}, {}},
        {"flash_write/four_writers", "ZENVA2.0", 240, 60 * 1024, 4, false, {}, {}},
    };
    bool started = true;
    for (CMeasure& m : measures) {
        benchmark::RegisterBenchmark(
            m.name,
            [&m, &dir, &started, baud](benchmark::State& state) {
                const QString image = dir.filePath(QStringLiteral("%1.hex").arg(m.bytes));
                QFile file(image);
                if (!file.open(QIODevice::WriteOnly) || file.write(HexImage(m.bytes)) < 0) {
                    state.SkipWithError("no image file");
                    return;
                }
                file.close();
                std::vector<std::unique_ptr<LinkTest::CSimulatorProcess>> sims;
                QStringList ports;
                for (int w = 0; w < m.writers; ++w) {
                    sims.push_back(std::make_unique<LinkTest::CSimulatorProcess>());
                    if (!sims.back()->Start(
                            {"--device", m.device, "--baud", QString::number(baud)})) {
                        started = false;
                        state.SkipWithError("rariro-sim did not start");
                        return;
                    }
                    ports.append(sims.back()->LinkPath());
                }
                for (auto _ : state) {
                    m.run = RunWriter(ports, m.device, baud, {"--write", image});
                    if (!m.run.ok) {
                        state.SkipWithError(qPrintable(m.run.output));
                        return;
                    }
                    state.SetIterationTime(m.run.wallSeconds);
                }
                if (m.readBack) {
                    m.readRun = RunWriter(ports, m.device, baud,
                                          {"--read", dir.filePath(QStringLiteral("back.bin"))});
                    if (!m.readRun.ok || m.readRun.read.seconds <= 0) {
                        state.SkipWithError(qPrintable(m.readRun.output));
                        return;
                    }
                    state.counters["read_B_per_s"] = m.readRun.read.bytes / m.readRun.read.seconds;
                }
                state.counters["payload_B_per_s"] = m.bytes / m.run.write.seconds;
                state.counters["wire_limit_B_per_s"] = WireLimit(m.frame, baud);
            })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const CMeasure& m : measures) {
        if (!m.run.ok || (m.readBack && !m.readRun.ok)) {
            std::printf("%s not measured\n", m.name);
            return 1;
        }
    }
    const CWriteRun& big = measures[0].run;
    const double ratio240 = measures[0].bytes / big.write.seconds / WireLimit(240, baud);
    const double ratio32 = measures[1].bytes / measures[1].run.write.seconds / WireLimit(32, baud);
    const double gang = 4 * big.wallSeconds / measures[2].run.wallSeconds;
    // One 16-byte read on the wire, read once; verify and read send each block's read twice and
    // pause 10 ms before each, so their ratios show both costs.
    const double readLimit = 16 / ((28 + 39) * 10.0 / baud);
    const auto readRatio = [readLimit](const CStep& step) {
        return step.seconds > 0 ? step.bytes / step.seconds / readLimit : 0;
    };
    // Write with verify, as --write runs it: the wire time of the frames and of one read per
    // block against the two steps' time.
    const double writeVerifyWire =
        measures[0].bytes / WireLimit(240, baud) + big.verify.bytes / readLimit;
    const double writeVerifyRatio = writeVerifyWire / (big.write.seconds + big.verify.seconds);
    std::printf("at %d baud: 240-byte frames %.0f B/s (wire limit %.0f), 32-byte frames %.0f B/s "
                "(wire limit %.0f)\n",
                baud, measures[0].bytes / big.write.seconds, WireLimit(240, baud),
                measures[1].bytes / measures[1].run.write.seconds, WireLimit(32, baud));
    std::printf("write with verify of %d bytes: write %.2f s, verify of %lld bytes %.2f s; read "
                "of %lld bytes %.2f s (read wire limit %.0f B/s)\n",
                measures[0].bytes, big.write.seconds, big.verify.bytes, big.verify.seconds,
                measures[0].readRun.read.bytes, measures[0].readRun.read.seconds, readLimit);
    std::printf("one writer %.2f s, four writers %.2f s\n", big.wallSeconds,
                measures[2].run.wallSeconds);
    std::printf("RESULT flash_write_wire_ratio_32 %.3f x\n", ratio32);
    std::printf("RESULT flash_write_verify_wire_ratio %.3f x\n", writeVerifyRatio);
    std::printf("RESULT flash_verify_wire_ratio %.3f x\n", readRatio(big.verify));
    std::printf("RESULT flash_read_wire_ratio %.3f x\n", readRatio(measures[0].readRun.read));
    std::printf("RESULT gang_speedup %.2f x\n", gang);
    std::printf("RESULT flash_write_wire_ratio %.3f x\n", ratio240);
    return started ? 0 : 1;
}
