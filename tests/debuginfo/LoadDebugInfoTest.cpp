/*
 * Loads small HEX and CDB files from a temporary directory through CDebugInfo and checks the code
 * image, the line table, the disassembly rows and the messages shown. The fixture writes a good
 * pair of files before the test body runs, and the tests then delete, rename or replace them and
 * load again. The expected results are 1 for a load that worked, -1 for one that failed and 0 when
 * no reader serves the project's style. After a -1 or a 0 the line table of the last good load
 * must still be there.
 */
#include "TestEnvironment.h"
#include "debuginfo/CDebugInfo.h"
#include "debuginfo/IDebugReader.h"
#include "debuginfo/LineTableBuilder.h"
#include "seam/CHeadlessUi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Two lines: 0000 E4 (demo.c 3), 0001 22 (demo.c 4). HEX records out of address order, LF ends.
const char kHex[] = ":0100010022DC\n:01000000E41B\n:00000001FF\n";
const char kCdb[] = "M:demo\nL:C$demo.c$3$0_0$1:0\nL:C$demo.c$4$0_0$1:1\n";

class LoadDebugInfoTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The empty sink drops the text, while Messages() still records it for the tests to
        // compare.
        m_ui.SetErrorSink([](const QString&) {});
        // The trailing slash belongs to the value; the rows of the letter-case test keep it too.
        m_project.directory = m_dir.path() + "/";
        m_project.name = "demo";
        m_project.hexFileName = "demo.hex";
        Write("demo.hex", kHex);
        Write("demo.cdb", kCdb);
    }
    void Write(const QString& name, const QByteArray& text)
    {
        // A failed ASSERT returns from this helper alone. When SetUp made the call, gtest then
        // skips the test body.
        ASSERT_TRUE(KorvanTest::WriteFile(m_dir.filePath(name), text));
    }

    QTemporaryDir m_dir;
    DebugProject m_project;
    CHeadlessUi m_ui;
    // Constructed from m_ui, so it must stay declared after it: members are built in this order
    // and destroyed in reverse.
    CDebugInfo m_info{m_ui};
};

TEST_F(LoadDebugInfoTest, LoadsImageAndBuildsTheTable)
{
    EXPECT_EQ(200, m_info.Disassembly().RowCount());
    ASSERT_EQ(1, m_info.LoadDebugInfo(m_project));
    // The top is the highest loaded address, not the size: two bytes at 0 and 1 give 1.
    EXPECT_EQ(1, m_info.CodeTop());
    EXPECT_EQ(0xE4, m_info.Lines().CodeByte(0));
    EXPECT_EQ(0x22, m_info.Lines().CodeByte(1));
    EXPECT_EQ(2, m_info.Lines().EntryCount());
    EXPECT_EQ(1, m_info.Lines().FindAddress("demo.c", 4));
    EXPECT_EQ(3, m_info.Disassembly().RowCount());
    EXPECT_TRUE(m_ui.Messages().isEmpty());
}

TEST_F(LoadDebugInfoTest, FailuresKeepThePreviousTable)
{
    ASSERT_EQ(1, m_info.LoadDebugInfo(m_project));

    QFile::remove(m_dir.filePath("demo.cdb"));
    EXPECT_EQ(-1, m_info.LoadDebugInfo(m_project));
    EXPECT_EQ(QStringList{"cannot read cdb file."}, m_ui.Messages());
    EXPECT_EQ(2, m_info.Lines().EntryCount());

    // The reader succeeds but the image cannot be loaded: the session must not start.
    Write("demo.cdb", "L:C$demo.c$9$0$0:0\n");
    QFile::remove(m_dir.filePath("demo.hex"));
    EXPECT_EQ(-1, m_info.LoadDebugInfo(m_project));
    ASSERT_EQ(2, m_ui.Messages().size());
    EXPECT_TRUE(m_ui.Messages().at(1).startsWith(m_dir.filePath("demo.hex")))
        << m_ui.Messages().at(1).toStdString();
    EXPECT_EQ(2, m_info.Lines().EntryCount());
    EXPECT_EQ(0, m_info.Lines().FindAddress("demo.c", 3));
    EXPECT_EQ(0, m_info.CodeTop());  // recomputed at every load

    // A record cut short must not download the bytes that follow it as its data.
    Write("demo.hex", ":0300000012\n:0100000022DD\n:00000001FF\n");
    // The first record announces three data bytes, but its line ends after 12. The record below it
    // is valid by itself, so reading on across the line end would pick up its bytes.
    EXPECT_EQ(-1, m_info.LoadDebugInfo(m_project));
    ASSERT_EQ(3, m_ui.Messages().size());
    EXPECT_EQ(m_ui.Messages().at(2),
              m_dir.filePath("demo.hex") + ": line 1: record shorter than its byte count");
    EXPECT_EQ(2, m_info.Lines().EntryCount());
}

TEST_F(LoadDebugInfoTest, FilesAreFoundWhateverTheLetterCaseOfTheirNames)
{
    const struct {
        const char* name;
        QString named;   // the project's directory, as the project names it
        QString onDisk;  // where the files are
        QString cdb;
        QString hex;
    } rows[] = {
        {"cdb file", "a/", "a/", "Demo.cdb", "demo.hex"},
        {"HEX file", "b/", "b/", "demo.cdb", "DEMO.HEX"},
        {"project directory", "C/", "c/", "demo.cdb", "demo.hex"},
    };
    for (const auto& r : rows) {
        Write(r.onDisk + r.cdb, kCdb);
        Write(r.onDisk + r.hex, kHex);
        // Points the load away from the files SetUp wrote, so the pair with the changed letter
        // case is the one to be found. In the last row the directory name differs, C/ against c/.
        m_project.directory = m_dir.filePath(r.named);
        ASSERT_EQ(1, m_info.LoadDebugInfo(m_project)) << r.name;
        EXPECT_EQ(1, m_info.CodeTop()) << r.name;
        EXPECT_EQ(1, m_info.Lines().FindAddress("demo.c", 4)) << r.name;
    }
    EXPECT_TRUE(m_ui.Messages().isEmpty());
}

TEST_F(LoadDebugInfoTest, AFifoInPlaceOfAFileFailsWithoutWaiting)
{
    const struct {
        const char* name;
        QString fifo;
        QString message;
    } rows[] = {
        {"cdb file", "demo.cdb", "cannot read cdb file."},
        {"HEX file", "demo.hex", m_dir.filePath("demo.hex") + ": not a regular file"},
    };
    for (const auto& r : rows) {
        // Both files are written anew for each row, so the FIFO is the one thing wrong with the
        // project.
        Write("demo.cdb", kCdb);
        Write("demo.hex", kHex);
        const QByteArray fifo = QFile::encodeName(m_dir.filePath(r.fifo));
        // mkfifo fails on a name that exists, so the regular file has to go first.
        ASSERT_TRUE(QFile::remove(m_dir.filePath(r.fifo)));
        ASSERT_EQ(0, ::mkfifo(fifo.constData(), 0600));
        const qsizetype shown = m_ui.Messages().size();

        // The load gets its own thread because opening a FIFO for reading can block until a writer
        // appears. std::launch::async is needed: a deferred call would not start until get().
        auto load = std::async(std::launch::async, [&] { return m_info.LoadDebugInfo(m_project); });
        bool released = false;
        if (load.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
            // Blocked in opening the FIFO: a writer lets it go, and the test fails.
            while (load.wait_for(std::chrono::milliseconds(20)) == std::future_status::timeout) {
                // With O_NONBLOCK this open fails while nobody is reading, instead of blocking the
                // test as well. The loop tries again until the load returns, which must happen
                // before the future is destroyed, as its destructor waits for the thread.
                const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
            released = true;
        }
        EXPECT_FALSE(released) << r.name;
        EXPECT_EQ(-1, load.get()) << r.name;
        EXPECT_EQ(m_ui.Messages().mid(shown), QStringList{r.message}) << r.name;
        ASSERT_TRUE(QFile::remove(m_dir.filePath(r.fifo)));
    }
}

class CFakeReader : public IDebugReader, public ILineSource {
public:
    void Clear() override { ++clears; }
    int Load(const DebugProject&) override
    {
        ++loads;
        return result;
    }
    void BuildLineTable(CLineTable& table) override { AppendLineItem(table, *this, 0, 0, 2, 1); }
    int LineAt(int address, QString& file, int& exact) const override
    {
        file = "other.c";
        exact = 1;
        return 100 + address;
    }
    QString FunctionName(int) const override { return "main"; }
    int FunctionOffset(int address) const override { return address; }

    int clears = 0;
    int loads = 0;
    int result = 1;
};

TEST_F(LoadDebugInfoTest, DispatchesByCompilerStyle)
{
    CFakeReader classic;
    CFakeReader keil;
    m_info.SetReader(kStyleClassic, &classic);
    m_info.SetReader(kStyleKeil, &keil);

    // The project still has its default style here, so neither fake is asked to load.
    ASSERT_EQ(1, m_info.LoadDebugInfo(m_project));  // style 2 still empties the stabs reader
    EXPECT_EQ(1, classic.clears);
    EXPECT_EQ(0, classic.loads);

    m_project.compilerStyle = kStyleKeil;
    ASSERT_EQ(1, m_info.LoadDebugInfo(m_project));
    EXPECT_EQ(1, keil.loads);
    EXPECT_EQ(2, classic.clears);
    ASSERT_EQ(2, m_info.Lines().EntryCount());
    EXPECT_EQ(101, m_info.Lines().Entry(1).line);
    EXPECT_EQ(1, m_info.Lines().FunctionOffsetOf(1));

    // The reader now reports failure, and the two entries from its earlier load must survive.
    keil.result = -1;
    EXPECT_EQ(-1, m_info.LoadDebugInfo(m_project));
    EXPECT_EQ(2, m_info.Lines().EntryCount());

    // No reader serves these styles. The answer is 0 rather than -1, the same as for a style whose
    // reader was taken away with nullptr below.
    for (int style : {0, 4}) {
        m_project.compilerStyle = style;
        EXPECT_EQ(0, m_info.LoadDebugInfo(m_project));
    }
    m_info.SetReader(kStyleClassic, nullptr);
    m_project.compilerStyle = kStyleClassic;
    EXPECT_EQ(0, m_info.LoadDebugInfo(m_project));
    EXPECT_EQ(2, m_info.Lines().EntryCount());
}

}  // namespace
