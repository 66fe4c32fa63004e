// Find in Files as the user sees it in the output pane: the walk over folders and patterns, the
// exact text of the tab, cancelling a running search, folders that cannot be read, and reading a
// result line back to open its file.
#include "ide/CFindInFiles.h"
#include "ide/FindResultLine.h"

#include "TestEnvironment.h"
#include "seam/CHeadlessUi.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace {

class FindInFilesTest : public testing::Test {
protected:
    FindInFilesTest()
    {
        m_ui.SetOutputSink([](const QString&) {});
        m_root = QDir::cleanPath(m_tmp.path());
        Write("main.c", "int main(void)\n{\n  x = count;\n}\n");
        Write("readme.txt", "count\n");
        Write("sub/util.c", "x = counter;\ncount++;\n");
        Write("sub/deeper/UTIL.C", "return count;\n");
    }
    void Write(const QString& relative, const QByteArray& bytes)
    {
        ASSERT_TRUE(KorvanTest::WriteFile(m_root + "/" + relative, bytes));
    }
    // Runs a search to its end and returns the text of the tab it wrote to.
    QString Find(const QString& text, const QString& patterns, int flags,
                 const QString& folder = QString())
    {
        CFindInFiles find(m_ui);
        EXPECT_TRUE(find.Start({text, folder.isNull() ? m_root : folder, patterns, flags, false}));
        find.Wait();
        EXPECT_FALSE(find.Running());
        return m_ui.TabText(IUserInterface::TabFind1 + m_ui.CurrentFindTab());
    }

    QTemporaryDir m_tmp;
    QString m_root;
    CHeadlessUi m_ui;
};

constexpr int kAll = CFindInFiles::SubFolders | CFindInFiles::MatchCase | CFindInFiles::WholeWord;

TEST_F(FindInFilesTest, TabListsEveryMatchingLineWithFileAndNumber)
{
    EXPECT_EQ(Find("count", "*.c", kAll),
              "Searching for 'count'...\n" + m_root + "/main.c(3):  x = count;\n" + m_root +
                  "/sub/util.c(2):count++;\n" + m_root +
                  "/sub/deeper/UTIL.C(1):return count;\n3 occurrence(s) have been found.\n");
}

TEST_F(FindInFilesTest, PatternsAreSearchedInTheirOrderAndRepeatsSearchAgain)
{
    const int flags = CFindInFiles::MatchCase | CFindInFiles::WholeWord;
    EXPECT_EQ(Find("count", "*.txt;*.c;*.c", flags),
              "Searching for 'count'...\n" + m_root + "/readme.txt(1):count\n" + m_root +
                  "/main.c(3):  x = count;\n" + m_root +
                  "/main.c(3):  x = count;\n3 occurrence(s) have been found.\n");
}

TEST_F(FindInFilesTest, FolderTextMayEndWithTheSeparator)
{
    const QString text = Find("count", "main.c", kAll, m_root + "/");
    EXPECT_TRUE(text.contains("\n" + m_root + "/main.c(3):")) << text.toStdString();
}

TEST_F(FindInFilesTest, NothingFoundEndsWithCannotFind)
{
    EXPECT_EQ(Find("zzz", "*.*", kAll), "Searching for 'zzz'...\nCannot find the string 'zzz'.\n");
    EXPECT_EQ(Find("count", "*.c", kAll, m_root + "/none"),
              "Searching for 'count'...\nCannot find the string 'count'.\n");
}

TEST_F(FindInFilesTest, StartMovesToTheNextTabWhenAskedAndClearsIt)
{
    m_ui.AppendFind("old text\n");
    {
        CFindInFiles find(m_ui);
        ASSERT_TRUE(find.Start({"zzz", m_root, "*.c", kAll, true}));
        find.Wait();
    }
    EXPECT_EQ(m_ui.CurrentFindTab(), 1);
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabFind1), "old text\n");
    {
        CFindInFiles find(m_ui);
        ASSERT_TRUE(find.Start({"zzz", m_root, "*.c", kAll, false}));
        find.Wait();
    }
    EXPECT_EQ(m_ui.CurrentFindTab(), 1);
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabFind2),
              "Searching for 'zzz'...\nCannot find the string 'zzz'.\n");
}

TEST_F(FindInFilesTest, SymbolicLinkToAFolderIsNotFollowed)
{
    ASSERT_EQ(
        symlink(m_root.toLocal8Bit().constData(), (m_root + "/sub/loop").toLocal8Bit().constData()),
        0);
    ASSERT_TRUE(QFile::link(m_root + "/main.c", m_root + "/sub/linked.c"));
    const QString text = Find("count", "*.c", kAll);
    EXPECT_TRUE(text.contains(m_root + "/sub/linked.c(3):")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("4 occurrence(s) have been found.\n")) << text.toStdString();
}

// A user interface whose first Find text blocks the worker until the event loop of the
// user-interface thread releases it.
class BlockingUi : public CHeadlessUi {
public:
    QSemaphore release;

protected:
    void OnAppended(int tab, const QString& text) override
    {
        CHeadlessUi::OnAppended(tab, text);
        if (tab >= TabFind1 && !m_blocked) {
            m_blocked = true;
            release.acquire();
        }
    }

private:
    bool m_blocked = false;
};

TEST_F(FindInFilesTest, SecondCommandCancelsWhileTheEventLoopRuns)
{
    BlockingUi ui;
    ui.SetOutputSink([](const QString&) {});
    CFindInFiles find(ui);
    int finished = 0;
    QObject::connect(&find, &CFindInFiles::Finished, &find, [&] { ++finished; });
    ASSERT_TRUE(find.Start({"count", m_root, "*.c", kAll, false}));
    EXPECT_TRUE(find.Running());
    EXPECT_FALSE(find.Start({"other", m_root, "*.c", kAll, false}));
    // The worker waits in its first line until a timer of this thread's event loop releases it:
    // Cancel must serve the event loop while it waits, and the search stops before any file.
    QTimer::singleShot(0, [&] { ui.release.release(); });
    find.Cancel();
    EXPECT_FALSE(find.Running());
    EXPECT_EQ(ui.TabText(IUserInterface::TabFind1), "Searching for 'count'...\nCanceled\n");
    EXPECT_TRUE(KorvanTest::WaitUntil([&] { return finished == 1; }));
    // The cancel is reset: the next search runs to its end.
    ASSERT_TRUE(find.Start({"count", m_root, "main.c", kAll, false}));
    find.Wait();
    EXPECT_TRUE(
        ui.TabText(IUserInterface::TabFind1).endsWith("1 occurrence(s) have been found.\n"));
}

TEST_F(FindInFilesTest, FolderThatCannotBeReadGivesNoOutput)
{
    Write("locked/hidden.c", "count\n");
    const QString locked = m_root + "/locked";
    ASSERT_EQ(chmod(locked.toLocal8Bit().constData(), 0), 0);
    ASSERT_EQ(chmod(m_root.toLocal8Bit().constData(), 0755), 0);
    // Root reads every folder whatever its mode; the search then runs on a thread whose file-system
    // user is "nobody", and its worker inherits that, so the folder is as unreadable as it is for
    // a user. The thread's own identity changes, not the process's.
    QString text;
    bool lockedReadable = true;
    std::thread user([&] {
        if (geteuid() == 0) {
            setfsuid(65534);
        }
        DIR* dir = opendir(locked.toLocal8Bit().constData());
        lockedReadable = dir != nullptr;
        if (dir) {
            closedir(dir);
        }
        text = Find("count", "*.c", kAll);
    });
    user.join();
    chmod(locked.toLocal8Bit().constData(), 0755);
    ASSERT_FALSE(lockedReadable) << "the test could not make the folder unreadable";
    EXPECT_EQ(text, "Searching for 'count'...\n" + m_root + "/main.c(3):  x = count;\n" + m_root +
                        "/sub/util.c(2):count++;\n" + m_root +
                        "/sub/deeper/UTIL.C(1):return count;\n3 occurrence(s) have been found.\n");
}

TEST(FindResultLine, ReadsFileAndLineBack)
{
    const auto exists = [](const QString& path) {
        return path == "/src/main.c" || path == "/src/a(1):b.c";
    };
    const struct {
        const char* name;
        QString line;
        std::optional<FindResultLocation> expected;
    } cases[] = {
        {"Plain", "/src/main.c(12):  x = count;", FindResultLocation{"/src/main.c", 12}},
        {"TextWithParentheses", "/src/main.c(3):f(4):", FindResultLocation{"/src/main.c", 3}},
        {"PathWithLineLikePart", "/src/a(1):b.c(7):x", FindResultLocation{"/src/a(1):b.c", 7}},
        {"NoSuchFile", "/src/other.c(3):x", std::nullopt},
        {"HeaderLine", "Searching for 'count'...", std::nullopt},
        {"ClosingLine", "3 occurrence(s) have been found.", std::nullopt},
        {"NoNumber", "/src/main.c():x", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = ParseFindResultLine(c.line, exists);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->path, c.expected->path) << c.name;
            EXPECT_EQ(got->line, c.expected->line) << c.name;
        }
    }
}

TEST_F(FindInFilesTest, ResultLinesOfARealSearchLeadToTheirFiles)
{
    const QStringList lines = Find("count", "*.c", kAll).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    const auto location = ParseFindResultLine(lines[2]);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->path, m_root + "/sub/util.c");
    EXPECT_EQ(location->line, 2);
    EXPECT_FALSE(ParseFindResultLine(lines[0]));
}

}  // namespace
