// Cross-check against s51, the simulator of the SDCC package: each C program of
// tests/fixtures/sim is compiled with SDCC and run to its final `while (1);` by both
// simulators, which must agree on the instruction and cycle counts, A, B, PSW, SP, DPTR, the
// whole internal RAM and the whole external RAM.
//
// The only behavioural difference accounted for is the documented one of s51 0.6.4: it charges
// 1 machine cycle for entering an interrupt where the datasheet's hardware LCALL takes 2, so our
// cycle count is s51's plus the number of interrupts taken (counted by s51 itself, with
// never-reached hit counts on the vectors a program uses). Its other documented differences (no
// one-instruction delay after SETB EA or a write to IP, no bank switch on SETB/CLR RS0/RS1) are
// kept out of the programs' paths; the unit tests cover our side of them.
//
// Two things of the measurement, not of the simulation: s51 fills its RAMs with random bytes at
// start-up, so both RAMs are cleared first to give it our reset state; and its "Inst" counter
// includes the instruction at which a breakpoint stops it (measured: four instructions and a
// breakpoint on the fifth report Inst= 5), so one is taken off.

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

struct CProgram {
    const char* name;
    bool largeModel;
    std::vector<uint16_t> vectors;  // interrupt vectors the program uses
};

void PrintTo(const CProgram& program, std::ostream* os)
{
    *os << program.name;
}

struct CState {
    uint64_t instructions = 0;
    uint64_t cycles = 0;
    unsigned pc = 0, a = 0, b = 0, psw = 0, sp = 0, dptr = 0;
    QByteArray iram, xdata;
    uint64_t interrupts = 0;  // s51 only
};

constexpr int kHitCount = 60000;  // s51 refuses larger hit counts

QString RunProgram(const QString& program, const QStringList& args, const QByteArray& input,
                   int* status)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(10000)) {
        *status = -1;
        return "cannot start " + program;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        *status = -1;
        return program + " timed out";
    }
    *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll());
}

// rariro-sim --exec output: key=value words.
bool ParseOurs(const QString& text, CState& state)
{
    std::map<QString, QString> values;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        for (const QString& word : line.split(' ')) {
            const qsizetype eq = word.indexOf('=');
            if (eq > 0) {
                values[word.left(eq)] = word.mid(eq + 1);
            }
        }
    }
    for (const char* key : {"instructions", "cycles", "pc", "a", "b", "psw", "sp", "dptr", "iram",
                            "xdata:0000-ffff"}) {
        if (!values.count(key)) {
            return false;
        }
    }
    state.instructions = values["instructions"].toULongLong();
    state.cycles = values["cycles"].toULongLong();
    state.pc = values["pc"].toUInt(nullptr, 16);
    state.a = values["a"].toUInt(nullptr, 16);
    state.b = values["b"].toUInt(nullptr, 16);
    state.psw = values["psw"].toUInt(nullptr, 16);
    state.sp = values["sp"].toUInt(nullptr, 16);
    state.dptr = values["dptr"].toUInt(nullptr, 16);
    state.iram = QByteArray::fromHex(values["iram"].toLatin1());
    state.xdata = QByteArray::fromHex(values["xdata:0000-ffff"].toLatin1());
    return true;
}

bool Capture(const QString& text, const char* pattern, uint64_t& value, int base = 10)
{
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    if (!match.hasMatch()) {
        return false;
    }
    value = match.captured(1).toULongLong(nullptr, base);
    return true;
}

bool ParseS51(const QString& text, CState& state)
{
    uint64_t inst = 0, clocks = 0, v[6] = {};
    const bool ok = Capture(text, R"(Inst= (\d+))", inst) &&
                    Capture(text, R"(\((\d+) clks\))", clocks) &&
                    Capture(text, R"(Stop at 0x([0-9a-f]+))", v[0], 16) &&
                    Capture(text, R"(ACC= 0x([0-9a-f]+))", v[1], 16) &&
                    Capture(text, R"( B= 0x([0-9a-f]+))", v[2], 16) &&
                    Capture(text, R"(PSW= 0x([0-9a-f]+))", v[3], 16) &&
                    Capture(text, R"(SP 0x([0-9a-f]+))", v[4], 16) &&
                    Capture(text, R"(DPTR= 0x([0-9a-f]+))", v[5], 16);
    if (!ok || inst == 0) {
        return false;
    }
    state.instructions = inst - 1;
    state.cycles = clocks / 12;
    state.pc = unsigned(v[0]);
    state.a = unsigned(v[1]);
    state.b = unsigned(v[2]);
    state.psw = unsigned(v[3]);
    state.sp = unsigned(v[4]);
    state.dptr = unsigned(v[5]);

    // "1   fetch      keep 60000 59950 0x00000b ...": hits left of a counting breakpoint.
    const QRegularExpression hits(QString(R"(^\d+\s+fetch\s+keep\s+%1\s+(\d+)\s)").arg(kHitCount),
                                  QRegularExpression::MultilineOption);
    for (auto it = hits.globalMatch(text); it.hasNext();) {
        state.interrupts += kHitCount - it.next().captured(1).toULongLong();
    }

    // Dump rows: "0x10 00 01 ..." (internal RAM) and "0x0010 00 01 ..." (external RAM).
    state.iram = QByteArray(256, 0);
    state.xdata = QByteArray(0x10000, 0);
    const QRegularExpression row(R"(^0x([0-9a-f]{2}|[0-9a-f]{4}) ((?:[0-9a-f]{2} ){8}))",
                                 QRegularExpression::MultilineOption);
    int rows = 0;
    for (auto it = row.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QByteArray& memory = match.captured(1).size() == 2 ? state.iram : state.xdata;
        const QByteArray bytes = QByteArray::fromHex(match.captured(2).toLatin1());
        memory.replace(int(match.captured(1).toUInt(nullptr, 16)), bytes.size(), bytes);
        ++rows;
    }
    return rows == 32 + 8192;
}

std::string FirstDifference(const QByteArray& ours, const QByteArray& theirs)
{
    for (int i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
        if (ours[i] != theirs[i]) {
            char text[80];
            std::snprintf(text, sizeof text, "first difference at %04x: ours %02x, s51 %02x", i,
                          uint8_t(ours[i]), uint8_t(theirs[i]));
            return text;
        }
    }
    return ours.size() == theirs.size() ? "" : "sizes differ";
}

class CS51CrossCheckTest : public ::testing::TestWithParam<CProgram> {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("sdcc").isEmpty() ||
            QStandardPaths::findExecutable("s51").isEmpty()) {
            GTEST_SKIP() << "sdcc or s51 not installed";
        }
        ASSERT_TRUE(m_dir.isValid());
    }

    QTemporaryDir m_dir;
};

TEST_P(CS51CrossCheckTest, AgreesWithS51)
{
    const CProgram& program = GetParam();
    const QString source = QString(KORVAN_FIXTURES "/sim/%1.c").arg(program.name);
    const QString hex = m_dir.filePath(QString(program.name) + ".ihx");
    int status = 0;
    QStringList compile{"-mmcs51", source, "-o", hex};
    if (program.largeModel) {
        compile.insert(1, "--model-large");
    }
    QString output = RunProgram("sdcc", compile, {}, &status);
    ASSERT_EQ(status, 0) << output.toStdString();

    CState ours;
    output = RunProgram(KORVAN_BIN_DIR "/rariro-sim",
                        {"--exec", hex, "--stop-on-idle", "--max-instructions", "50000000",
                         "--dump", "iram,xdata:0000-FFFF"},
                        {}, &status);
    ASSERT_EQ(status, 0) << output.toStdString();
    ASSERT_TRUE(ParseOurs(output, ours)) << output.toStdString();

    QStringList script{"fill iram 0 0xff 0", "fill xram 0 0xffff 0"};
    for (uint16_t vector : program.vectors) {
        script << QString("break 0x%1 %2").arg(vector, 0, 16).arg(kHitCount);
    }
    script << QString("break 0x%1").arg(ours.pc, 0, 16) << "run"
           << "state"
           << "info registers"
           << "info breakpoints"
           << "di 0 0xff"
           << "dx 0 0xffff"
           << "quit";
    output =
        RunProgram("s51", {"-t", "8052", "-b", hex}, script.join('\n').toLatin1() + '\n', &status);
    CState theirs;
    ASSERT_TRUE(ParseS51(output, theirs)) << output.left(4000).toStdString();

    EXPECT_EQ(ours.pc, theirs.pc);
    EXPECT_EQ(ours.instructions, theirs.instructions);
    EXPECT_EQ(ours.cycles, theirs.cycles + theirs.interrupts)
        << "s51 cycles " << theirs.cycles << ", interrupts " << theirs.interrupts;
    EXPECT_EQ(ours.a, theirs.a);
    EXPECT_EQ(ours.b, theirs.b);
    EXPECT_EQ(ours.psw, theirs.psw);
    EXPECT_EQ(ours.sp, theirs.sp);
    EXPECT_EQ(ours.dptr, theirs.dptr);
    EXPECT_EQ(FirstDifference(ours.iram, theirs.iram), "") << "internal RAM";
    EXPECT_EQ(FirstDifference(ours.xdata, theirs.xdata), "") << "external RAM";
    if (!program.vectors.empty()) {
        EXPECT_GT(theirs.interrupts, 0u) << "the program's interrupts did not run";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, CS51CrossCheckTest,
    ::testing::Values(CProgram{"arith", false, {}}, CProgram{"divide", false, {}},
                      CProgram{"bcd", false, {}}, CProgram{"bits", false, {}},
                      CProgram{"switch", false, {}}, CProgram{"movc", false, {}},
                      CProgram{"pointers", false, {}}, CProgram{"recursion", false, {}},
                      CProgram{"structs", false, {}}, CProgram{"floats", false, {}},
                      CProgram{"large", true, {}}, CProgram{"banks", false, {}},
                      CProgram{"timer_irq", false, {0x000B}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
