// rariro-sim --exec, run as a program: the exact output, exit statuses and messages; and the
// HEX loader behind it.

#include "HexRecord.h"
#include "TestEnvironment.h"
#include "exec/SimHexLoader.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using KorvanTest::HexRecord;
const std::string& kEnd = KorvanTest::kHexEnd;

struct CResult {
    int status = -1;
    std::string out, err;
};

class CExecModeTest : public ::testing::Test {
protected:
    // The HEX text goes to one fixed file name, so a second call in the same test replaces the
    // first program. Each test gets a new fixture object, and with it a directory of its own.
    CResult Exec(const std::string& hex, const QStringList& options)
    {
        const QString path = m_dir.filePath("program.hex");
        EXPECT_TRUE(KorvanTest::WriteFile(path, QByteArray::fromStdString(hex)));
        return ExecFile(path, options);
    }

    // Also called directly when the file must not exist. The checks inside are EXPECT, not ASSERT,
    // because ASSERT returns without a value and this method has to return a CResult. Waiting also
    // collects both output streams, so the child can't stall on a full pipe.
    CResult ExecFile(const QString& path, const QStringList& options)
    {
        QProcess process;
        process.start(KORVAN_BIN_DIR "/rariro-sim", QStringList{"--exec", path} + options);
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), process.readAllStandardOutput().toStdString(),
                process.readAllStandardError().toStdString()};
    }

    QTemporaryDir m_dir;
};

// MOV A,#12h; MOV B,#34h; MOV DPTR,#0002h; MOVX @DPTR,A; MOV 30h,#5Ah; SJMP $
const std::string kProgram = HexRecord(0, {0x74, 0x12, 0x75, 0xF0, 0x34, 0x90, 0x00, 0x02, 0xF0, 0x75,
                                        0x30, 0x5A, 0x80, 0xFE}) +
                             kEnd;

// Cycles are 1 + 2 + 2 + 2 + 2 = 9 for the five instructions before the loop. The SJMP at 000C is
// where the run stops, and it is not counted itself.
TEST_F(CExecModeTest, PrintsTheStateAtTheIdleLoopExactly)
{
    const CResult result = Exec(kProgram, {"--stop-on-idle", "--dump", "iram,xdata:0000-0003"});
    // The dump has two hex digits for each of 256 bytes, so address 30h starts at character 0x60.
    std::string iram(512, '0');
    iram.replace(0x30 * 2, 2, "5a");
    EXPECT_EQ(result.out, "instructions=5\n"
                          "cycles=9\n"
                          "pc=000c a=12 b=34 psw=00 sp=07 dptr=0002\n"
                          "iram=" +
                              iram +
                              "\n"
                              "xdata:0000-0003=00001200\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

TEST_F(CExecModeTest, StopsAtTheInstructionCount)
{
    // MOV A takes 1 cycle and MOV B takes 2, giving 3. The count is reached before the idle loop,
    // and before DPTR is loaded, so dptr is still 0000.
    CResult result = Exec(kProgram, {"--max-instructions", "2", "--stop-on-idle"});
    EXPECT_EQ(result.out, "instructions=2\ncycles=3\npc=0005 a=12 b=34 psw=00 sp=07 dptr=0000\n");
    EXPECT_EQ(result.status, 0);
    // Without --stop-on-idle the loop is executed and counted: 5 instructions in 9 cycles, then 95
    // SJMPs of 2 cycles make 199. The dump range includes both ends, so 0002-0002 is one byte.
    result = Exec(kProgram, {"--max-instructions", "100", "--dump", "xdata:0002-0002"});
    EXPECT_EQ(result.out, "instructions=100\ncycles=199\npc=000c a=12 b=34 psw=00 sp=07 dptr=0002\n"
                          "xdata:0002-0002=12\n");
    EXPECT_EQ(result.status, 0);
}

TEST_F(CExecModeTest, IllegalInstructionFailsWithItsAddress)
{
    const CResult result = Exec(HexRecord(0, {0x00, 0x00, 0xA5}) + kEnd, {"--stop-on-idle"});
    EXPECT_EQ(result.status, 1);
    // The state is printed even though the run fails, and the count covers only the two NOPs
    // before the illegal opcode.
    EXPECT_EQ(result.out.substr(0, 15), "instructions=2\n");
    EXPECT_NE(result.err.find("illegal instruction at 0002"), std::string::npos) << result.err;
}

TEST_F(CExecModeTest, BadFilesFailWithAMessage)
{
    struct CBad {
        std::string hex, message;
    };
    // The data of the first record sums to a checksum of 77, not 80. In the second, a good first
    // record makes the reported line number 2.
    const CBad bad[] = {
        {":0300000074120080\n" + kEnd, "bad checksum in line 1"},
        {HexRecord(0, {0x00}) + "hello\n" + kEnd, "not a HEX record in line 2"},
        {HexRecord(0, {0x00}), "no end-of-file record"},
    };
    for (const CBad& b : bad) {
        const CResult result = Exec(b.hex, {"--stop-on-idle"});
        EXPECT_EQ(result.status, 1) << b.message;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(b.message), std::string::npos) << result.err;
    }
    const CResult missing = ExecFile(m_dir.filePath("missing.hex"), {});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
}

struct CHostileFileCase {
    const char* name;
    // Makes the file at the path.
    bool (*make)(const std::string& path);
    const char* message;
};

// GoogleTest finds this overload by argument type; without it a failing row would be shown as raw
// bytes.
void PrintTo(const CHostileFileCase& row, std::ostream* os)
{
    *os << row.name;
}

// A sparse file of 512 MiB: no disk space, but reading it whole would take its size in memory.
bool MakeHuge(const std::string& path, const char* start)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // An empty start writes 0 bytes, which still counts as success, hence >= 0. The part added by
    // ftruncate reads as zeros, so the file has no line end at all.
    const bool made = fd >= 0 && ::write(fd, start, std::strlen(start)) >= 0 &&
                      ::ftruncate(fd, off_t(512) << 20) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return made;
}

class HostileExecFile : public ::testing::TestWithParam<CHostileFileCase> {};

// The file is refused at once and in little memory: it is checked before it is opened for
// reading and read a line at a time.
TEST_P(HostileExecFile, FailsPromptlyInBoundedMemory)
{
    QTemporaryDir dir;
    // Both paths are built before the fork, since the child must not allocate memory.
    const std::string path = dir.filePath("program.hex").toStdString();
    const std::string errPath = dir.filePath("stderr.txt").toStdString();
    ASSERT_TRUE(GetParam().make(path));
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Async-signal-safe calls only; a hang ends in SIGALRM instead of hanging the test.
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(err, 2);
        ::dup2(null, 1);
        ::alarm(20);
        ::execl(KORVAN_BIN_DIR "/rariro-sim", "rariro-sim", "--exec", path.c_str(), nullptr);
        ::_exit(127);
    }
    // A failed fork gives -1, which wait4 would take as "any child".
    ASSERT_GT(pid, 0);
    int status = 0;
    rusage usage{};
    // wait4 reports the peak memory of this one child, not the largest of all children waited for
    // so far.
    ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    // A failed exec leaves with 127, so it can't pass for the loader's own failure status.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = KorvanTest::ReadFile(QString::fromStdString(errPath)).toStdString();
    EXPECT_NE(err.find(path + ": " + GetParam().message), std::string::npos) << err;
    // Linux gives ru_maxrss in KiB, so the limit is 64 MiB against a 512 MiB file.
    EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "KiB at peak";
}

// Opening a FIFO for reading blocks until a writer appears, so that row would hang if the file
// type were checked late. The two huge files differ in their first byte: a zero is no record
// start, while a colon gets as far as the record's content.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileExecFile,
    testing::Values(
        CHostileFileCase{"Fifo",
                         [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
                         "not a regular file"},
        CHostileFileCase{"HugeFileOfZeros", [](const std::string& p) { return MakeHuge(p, ""); },
                         "not a HEX record in line 1"},
        CHostileFileCase{"HugeFirstRecord", [](const std::string& p) { return MakeHuge(p, ":"); },
                         "malformed record in line 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CExecModeTest, BadOptionsAreUsageErrors)
{
    // The program is valid in each case, so status 2 comes from the options alone; a bad file
    // gives 1.
    for (const QStringList& options :
         {QStringList{"--dump", "iram,code:0-1"}, QStringList{"--dump", "xdata:0010-0001"},
          QStringList{"--max-instructions", "many"}}) {
        const CResult result = Exec(kProgram, options);
        EXPECT_EQ(result.status, 2) << options.join(' ').toStdString();
        EXPECT_EQ(result.out, "");
    }
}

TEST(SimHexLoaderTest, LoadsRecordsWithAddressExtensions)
{
    // A linear base of 0x20000 puts the data beyond 64 KiB.
    const std::string text = HexRecord(0, {0x00, 0x02}, 0x04) + HexRecord(0x10, {1, 2, 3}) + kEnd;
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_FALSE(Sim::LoadHexText(text, image, error));
    // The extension record is accepted by itself; the error names the data record that uses the
    // base.
    EXPECT_EQ(error, "address beyond 64 KiB in line 2");

    // The linear base returns to 0 and the data fills the last two bytes of the 64 KiB. Segment 1
    // then gives a base of 1 * 16, so the 9 lands at 0x10. The start-address record and the CRLF
    // ending must be accepted too.
    const std::string good = HexRecord(0, {0x00, 0x00}, 0x04) + HexRecord(0xFFFE, {0xAA, 0xBB}) +
                             HexRecord(0, {0x00, 0x01}, 0x02) + HexRecord(0x00, {9})  // segment 1
                             + HexRecord(0, {0, 0, 0, 0}, 0x05) + ":00000001FF\r\n";
    ASSERT_TRUE(Sim::LoadHexText(good, image, error)) << error;
    EXPECT_EQ(image[0xFFFE], 0xAA);
    EXPECT_EQ(image[0xFFFF], 0xBB);
    EXPECT_EQ(image[0x10], 9);
}

TEST(SimHexLoaderTest, RejectsMalformedRecords)
{
    // In order: the second byte would land at 0x10000; an odd number of digits; a length of 2 with
    // too few bytes following; digits that are not hex; type 06; and a linear base of one byte
    // instead of two.
    const std::pair<std::string, std::string> cases[] = {
        {HexRecord(0xFFFF, {1, 2}), "address beyond 64 KiB in line 1"},
        {":0100000001FE0\n", "malformed record in line 1"},
        {":02000000AA\n", "malformed record in line 1"},
        {":01000000GG00\n", "malformed record in line 1"},
        {HexRecord(0, {1}, 0x06), "unknown record type in line 1"},
        {HexRecord(0, {1}, 0x04), "malformed record in line 1"},
    };
    for (const auto& [text, message] : cases) {
        std::vector<uint8_t> image;
        std::string error;
        // The end record is appended to every case, so a missing one can't be the reason for the
        // refusal.
        EXPECT_FALSE(Sim::LoadHexText(text + kEnd, image, error)) << text;
        EXPECT_EQ(error, message) << text;
    }
}

}  // namespace
