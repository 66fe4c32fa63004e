// rariro-sim --exec as a test runner: the program's serial output and input, the ends and
// exit statuses, the profile and the coverage. The C programs of tests/fixtures/sim/runner
// are built with SDCC; the profiled program is machine code whose cycles are counted by hand.

#include "HexRecord.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using KorvanTest::HexRecord;
using KorvanTest::kHexEnd;

struct CRun {
    int status = -1;
    std::string out, err;
};

CRun RunSim(const QStringList& args, const QByteArray& input = {})
{
    QProcess process;
    process.start(KORVAN_BIN_DIR "/rariro-sim", args);
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

class CExecRunnerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Copies the fixture program into the temporary directory and builds it there with its
    // debug file; returns the path of the HEX file without its extension.
    QString Build(const QString& name)
    {
        if (QStandardPaths::findExecutable("sdcc").isEmpty()) {
            ADD_FAILURE() << "sdcc not installed";
            return {};
        }
        for (const QString& file : {name + ".c", QString("serial.h")}) {
            QFile::copy(KORVAN_FIXTURES "/sim/runner/" + file, m_dir.filePath(file));
        }
        QProcess sdcc;
        sdcc.setWorkingDirectory(m_dir.path());
        sdcc.setProcessChannelMode(QProcess::MergedChannels);
        sdcc.start("sdcc", {"-mmcs51", "--debug", name + ".c"});
        EXPECT_TRUE(sdcc.waitForFinished(60000));
        EXPECT_EQ(sdcc.exitCode(), 0) << sdcc.readAll().toStdString();
        return m_dir.filePath(name);
    }

    QString Write(const QString& name, const std::string& text)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(KorvanTest::WriteFile(path, QByteArray::fromStdString(text)));
        return path;
    }

    std::string Read(const QString& name)
    {
        return KorvanTest::ReadFile(m_dir.filePath(name)).toStdString();
    }

    QTemporaryDir m_dir;
};

TEST_F(CExecRunnerTest, SerialOutputIsWrittenAsSentAndTheStateMovesAside)
{
    const QString hello = Build("hello");
    ASSERT_FALSE(hello.isEmpty());
    const QStringList run{"--exec", hello + ".ihx", "--exit-on", "xdata:FFFF"};

    CRun result = RunSim(run + QStringList{"--uart-out", "-"});
    EXPECT_EQ(result.out, "hello\n");
    EXPECT_EQ(result.status, 7);
    EXPECT_EQ(result.err.rfind("instructions=", 0), 0u) << result.err;
    const std::string state = result.err;

    result = RunSim(run + QStringList{"--uart-out", m_dir.filePath("uart.txt")});
    EXPECT_EQ(Read("uart.txt"), "hello\n");
    EXPECT_EQ(result.out, state);

    result = RunSim(run + QStringList{"--uart-out", "-", "--state", m_dir.filePath("state.txt")});
    EXPECT_EQ(result.out, "hello\n");
    EXPECT_EQ(Read("state.txt"), state);
    EXPECT_EQ(result.err, "");

    // Without --uart-out the program's output is dropped: standard output has the state only.
    result = RunSim(run);
    EXPECT_EQ(result.out, state);
    EXPECT_EQ(result.status, 7);
}

TEST_F(CExecRunnerTest, ReceivedLineIsEchoedFromStandardInputOrAFile)
{
    const QString echo = Build("echo");
    ASSERT_FALSE(echo.isEmpty());
    const QStringList run{"--exec", echo + ".ihx", "--exit-on", "xdata:FFFF", "--uart-out", "-",
                          "--timeout-cycles", "50000000"};
    CRun result = RunSim(run + QStringList{"--uart-in", "-"}, "one line\nnot this\n");
    EXPECT_EQ(result.out, "one line\n");
    EXPECT_EQ(result.status, 9) << result.err;

    // The frames come at the programmed 9600 baud: 10 bits of 96 machine cycles per byte.
    const QString input = Write("input.txt", "0123456789012345678901234567890123456789\n");
    result = RunSim(run + QStringList{"--uart-in", input});
    EXPECT_EQ(result.out, "0123456789012345678901234567890123456789\n");
    EXPECT_EQ(result.status, 41);
    const QRegularExpressionMatch cycles =
        QRegularExpression("cycles=(\\d+)").match(QString::fromStdString(result.err));
    ASSERT_TRUE(cycles.hasMatch()) << result.err;
    EXPECT_GE(cycles.captured(1).toULongLong(), 41u * 960);
}

// A program that sends for ever: mode 0, eight cycles a byte.
const std::string kSendForEver =
    HexRecord(0, {0x75, 0x98, 0x00,  // 0000 MOV SCON,#0
                  0xF5, 0x99,        // 0003 MOV SBUF,A
                  0x30, 0x99, 0xFD,  // 0005 JNB TI,$
                  0xC2, 0x99,        // 0008 CLR TI
                  0x80, 0xF7}) +     // 000A SJMP 0003
    kHexEnd;

TEST_F(CExecRunnerTest, SerialOutputIsNeverKeptInMemory)
{
    const QString hex = Write("send.hex", kSendForEver);
    // About 37 million bytes are sent; kept, they would show in the peak size.
    const std::string args[] = {"rariro-sim", "--exec", hex.toStdString(), "--timeout-cycles",
                                "300000000"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::alarm(60);
        ::execl(KORVAN_BIN_DIR "/rariro-sim", args[0].c_str(), args[1].c_str(), args[2].c_str(),
                args[3].c_str(), args[4].c_str(), nullptr);
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    rusage usage{};
    ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 124);
    EXPECT_LT(usage.ru_maxrss, 24 * 1024) << "KiB at peak";

    const CRun toFile = RunSim({"--exec", hex, "--timeout-cycles", "100000", "--uart-out",
                                m_dir.filePath("sent.bin")});
    EXPECT_EQ(toFile.status, 124);
    const std::string sent = Read("sent.bin");
    EXPECT_GT(sent.size(), 100000u / 16);
    EXPECT_EQ(sent, std::string(sent.size(), '\0'));
}

TEST_F(CExecRunnerTest, ExitStatusSaysWhatEndedTheRun)
{
    const QString branch = Build("branch");
    ASSERT_FALSE(branch.isEmpty());
    const QString hex = branch + ".ihx", cdb = branch + ".cdb";
    const QString endless = Write("send.hex", kSendForEver);
    struct CCase {
        QStringList args;
        int status;
        const char* out;  // a part of standard output
        const char* err;  // a part of standard error
    };
    const CCase cases[] = {
        {{"--exec", hex, "--exit-on", "xdata:ffff"}, 3, "dptr=ffff", ""},
        {{"--exec", hex, "--exit-on", "xdata:0xFFFE", "--stop-on-idle"}, 0, "pc=0098", ""},
        {{"--exec", hex, "--cdb", cdb, "--exit-on-symbol", "classify"}, 0, "pc=0062", ""},
        {{"--exec", hex, "--exit-on-pc", "0077"}, 0, "pc=0077", ""},
        {{"--exec", endless, "--timeout-cycles", "1000"}, 124, "cycles=100", "time-out"},
        {{"--exec", m_dir.filePath("missing.ihx"), "--exit-on", "xdata:ffff"}, 1, "", "cannot open"},
        {{"--exec", hex, "--cdb", m_dir.filePath("missing.cdb")}, 1, "", "cannot open"},
        {{"--exec", hex, "--cdb", cdb, "--exit-on-symbol", "nothing"}, 2, "", "no function"},
        {{"--exec", hex, "--exit-on-symbol", "main"}, 2, "", "need --cdb"},
        {{"--exec", hex, "--exit-on", "iram:30"}, 2, "", "bad --exit-on"},
        {{"--exec", hex, "--timeout-cycles", "0"}, 2, "", "bad --timeout-cycles"},
    };
    for (const CCase& c : cases) {
        const CRun result = RunSim(c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(result.status, c.status) << what << "\n" << result.err;
        EXPECT_NE(result.out.find(c.out), std::string::npos) << what << "\n" << result.out;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << what << "\n" << result.err;
    }
}

// Calls counted by hand: main (entered by LJMP) calls outer, which calls leaf three times
// with ACALL, then calls leaf itself. leaf is 1 + 5 * 2 + 2 = 13 cycles; outer's own are
// 1 + 3 * (2 + 2) + 2 = 15; main's 2 + 2 + 2; the LJMP at reset 2.
const std::string kCallProgram =
    HexRecord(0x0000, {0x02, 0x00, 0x40}) +              // LJMP main
    HexRecord(0x0020, {0x7E, 0x03,                       // outer: MOV R6,#3
                       0x11, 0x30,                       //   ACALL leaf
                       0xDE, 0xFC,                       //   DJNZ R6,$-4
                       0x22}) +                          //   RET
    HexRecord(0x0030, {0x7F, 0x05, 0xDF, 0xFE, 0x22}) +  // leaf: MOV R7,#5; DJNZ R7,$; RET
    HexRecord(0x0040, {0x75, 0x81, 0x30,                 // main: MOV SP,#30h
                       0x12, 0x00, 0x20,                 //   LCALL outer
                       0x12, 0x00, 0x30,                 //   LCALL leaf
                       0x80, 0xFE}) +                    //   SJMP $
    kHexEnd;
const char kCallCdb[] = "M:prog\n"
                        "L:G$main$0$0:40\nL:XG$main$0$0:49\n"
                        "L:G$outer$0$0:20\nL:XG$outer$0$0:26\n"
                        "L:Fprog$leaf$0$0:30\nL:XFprog$leaf$0$0:34\n";

TEST_F(CExecRunnerTest, ProfileEqualsTheCountsByHand)
{
    const QString hex = Write("calls.hex", kCallProgram);
    const QString cdb = Write("calls.cdb", kCallCdb);
    const QString profile = m_dir.filePath("calls.prof");
    const CRun result =
        RunSim({"--exec", hex, "--cdb", cdb, "--stop-on-idle", "--profile", profile});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("cycles=75\n"), std::string::npos) << result.out;
    EXPECT_EQ(Read("calls.prof"), "   inclusive    exclusive        calls  function\n"
                                  "          73            6            1  main\n"
                                  "          54           15            1  outer\n"
                                  "          52           52            4  prog.leaf\n"
                                  "           2            2            1  @0000\n");
    EXPECT_EQ(Read("calls.prof.folded"), "@0000 2\n"
                                         "main 6\n"
                                         "main;outer 15\n"
                                         "main;outer;prog.leaf 39\n"
                                         "main;prog.leaf 13\n");
}

// An interrupt is a frame of its handler: the 2 cycles of its entry and its RETI's 2. main
// enables INT0, makes it edge-triggered and sets its flag: the interrupt comes after that SETB.
TEST_F(CExecRunnerTest, InterruptHandlerIsAFrameOfItsOwn)
{
    const std::string hex = HexRecord(0x0000, {0x02, 0x00, 0x40}) +  // LJMP main
                            HexRecord(0x0003, {0x32}) +              // isr: RETI
                            HexRecord(0x0040, {0x75, 0xA8, 0x81,     // main: MOV IE,#81h
                                               0xD2, 0x88,           //   SETB IT0
                                               0xD2, 0x89,           //   SETB IE0
                                               0x00,                 //   NOP
                                               0x80, 0xFE}) +        //   SJMP $
                            kHexEnd;
    const QString cdb = Write("irq.cdb", "L:G$main$0$0:40\nL:XG$main$0$0:48\n"
                                         "L:Firq$isr$0$0:3\nL:XFirq$isr$0$0:3\n");
    const CRun result = RunSim({"--exec", Write("irq.hex", hex), "--cdb", cdb, "--stop-on-idle",
                                "--profile", m_dir.filePath("irq.prof")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("cycles=11\n"), std::string::npos) << result.out;
    EXPECT_EQ(Read("irq.prof.folded"), "@0000 2\nmain 5\nmain;irq.isr 4\n");
}

// lcov records of one source file: DA line -> count, BRDA line -> the taken values.
struct CLcov {
    std::map<int, uint64_t> lines;
    std::map<int, std::vector<std::string>> branches;
};

CLcov ParseLcov(const std::string& text)
{
    CLcov lcov;
    for (const QString& line : QString::fromStdString(text).split('\n')) {
        const QStringList fields = line.mid(line.indexOf(':') + 1).split(',');
        if (line.startsWith("DA:")) {
            lcov.lines[fields[0].toInt()] = fields[1].toULongLong();
        } else if (line.startsWith("BRDA:")) {
            lcov.branches[fields[0].toInt()].push_back(fields[3].toStdString());
        }
    }
    return lcov;
}

TEST_F(CExecRunnerTest, CoverageMarksExactlyTheLinesNotRunAndGenhtmlDrawsIt)
{
    const QString branch = Build("branch");
    ASSERT_FALSE(branch.isEmpty());
    const QString info = m_dir.filePath("branch.info");
    const CRun result = RunSim({"--exec", branch + ".ihx", "--cdb", branch + ".cdb",
                                "--exit-on", "xdata:ffff", "--coverage", info});
    ASSERT_EQ(result.status, 3) << result.err;
    const std::string text = Read("branch.info");
    EXPECT_NE(text.find("SF:" + m_dir.filePath("branch.c").toStdString() + "\n"),
              std::string::npos);
    EXPECT_NE(text.find("FNDA:3,classify\n"), std::string::npos) << text;
    const CLcov lcov = ParseLcov(text);

    // What the source says, line by line.
    const QStringList source = QString::fromLatin1(KorvanTest::ReadFile(branch + ".c")).split('\n');
    int ifLine = 0, forLine = 0, notRun = 0;
    for (int n = 1; n <= source.size(); ++n) {
        const QString& line = source[n - 1];
        ifLine = line.contains("if (v > 10)") ? n : ifLine;
        forLine = line.contains("for (") ? n : forLine;
        const auto found = lcov.lines.find(n);
        if (line.contains("/* not run */")) {
            ASSERT_NE(found, lcov.lines.end()) << "line " << n;
            EXPECT_EQ(found->second, 0u) << "line " << n;
            ++notRun;
        } else if (found != lcov.lines.end()) {
            EXPECT_GT(found->second, 0u) << "line " << n << ": " << line.toStdString();
        }
    }
    EXPECT_EQ(lcov.lines.at(forLine + 1), 3u);  // sum += classify(i);
    // The if goes one way only (v is 0, 1, 2); the loop's test both ways.
    using TTaken = std::vector<std::string>;
    EXPECT_EQ(lcov.branches.at(ifLine).size(), 2u);
    TTaken ifTaken = lcov.branches.at(ifLine);
    std::sort(ifTaken.begin(), ifTaken.end());
    EXPECT_EQ(ifTaken, (TTaken{"0", "1"}));
    for (const std::string& taken : lcov.branches.at(forLine)) {
        EXPECT_NE(taken, "-");
    }

    if (QStandardPaths::findExecutable("genhtml").isEmpty()) {
        FAIL() << "genhtml not installed (Debian package lcov)";
    }
    QProcess genhtml;
    genhtml.setProcessChannelMode(QProcess::MergedChannels);
    genhtml.start("genhtml", {"--branch-coverage", "-o", m_dir.filePath("html"), info});
    ASSERT_TRUE(genhtml.waitForFinished(60000));
    const std::string log = genhtml.readAll().toStdString();
    EXPECT_EQ(genhtml.exitCode(), 0) << log;
    const std::string lines = "(" + std::to_string(lcov.lines.size() - size_t(notRun)) + " of " +
                              std::to_string(lcov.lines.size()) + " lines)";
    EXPECT_NE(log.find(lines), std::string::npos) << log;
    EXPECT_TRUE(QFile::exists(m_dir.filePath("html/index.html")));
}

}  // namespace
