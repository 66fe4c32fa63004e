#include "host/ProfileFile.h"
#include "TestEnvironment.h"
#include "host/AtomicFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using KorvanTest::ReadFile;
using KorvanTest::WriteFile;

namespace {

class ProfileFileTest : public testing::Test {
protected:
    QString Path(const QString& name = "p.ini") const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// A workspace as a Windows program writes it: CRLF, other letter case, blanks around '='.
const QByteArray kWindowsFile = "[Source File]\r\n"
                                "COUNT=2\r\n"
                                "1=Main.c\r\n"
                                "2 = C:\\Work\\Util.c  \r\n"
                                "\r\n"
                                "[OPTION]\r\n"
                                "device=-G DO80Z520\r\n";

TEST_F(ProfileFileTest, ReadsWindowsFileWithoutRegardToCase)
{
    ASSERT_TRUE(WriteFile(Path(), kWindowsFile));
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } rows[] = {
        {"source file", "count", "2"},
        {"SOURCE FILE", "1", "Main.c"},
        {"source file", "2", "C:\\Work\\Util.c"},
        {"Option", "Device", "-G DO80Z520"},
        {"Option", "Missing", "dflt"},
        {"NoSuch", "count", "dflt"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(CProfileFile::ReadString(Path(), r.section, r.key, "dflt"), r.value)
            << r.section << "/" << r.key;
    }
    // The same text with LF line ends reads the same.
    QByteArray lf = kWindowsFile;
    lf.replace("\r\n", "\n");
    ASSERT_TRUE(WriteFile(Path("lf.ini"), lf));
    EXPECT_EQ(CProfileFile::ReadString(Path("lf.ini"), "source file", "2"), "C:\\Work\\Util.c");
}

TEST_F(ProfileFileTest, WritesReplaceInPlaceAppendToSectionOrAddSection)
{
    ASSERT_TRUE(WriteFile(Path(), kWindowsFile));
    ASSERT_TRUE(CProfileFile::WriteString(Path(), "source file", "count", "3"));
    ASSERT_TRUE(CProfileFile::WriteString(Path(), "source file", "3", "Extra.c"));
    ASSERT_TRUE(CProfileFile::WriteString(Path(), "watch", "count", "0"));
    EXPECT_EQ(ReadFile(Path()), "[Source File]\r\n"
                                "COUNT=3\r\n"
                                "1=Main.c\r\n"
                                "2 = C:\\Work\\Util.c  \r\n"
                                "3=Extra.c\r\n"
                                "\r\n"
                                "[OPTION]\r\n"
                                "device=-G DO80Z520\r\n"
                                "[watch]\r\n"
                                "count=0\r\n");
}

TEST_F(ProfileFileTest, WriteWithoutValueDeletesKeyAndSectionsCanBeRemoved)
{
    ASSERT_TRUE(WriteFile(Path(), kWindowsFile));
    ASSERT_TRUE(CProfileFile::WriteString(Path(), "Source File", "1", std::nullopt));
    CProfileFile f(Path());
    ASSERT_TRUE(f.Load());
    EXPECT_FALSE(f.Contains("source file", "1"));
    EXPECT_EQ(f.Keys("source file"), (QStringList{"COUNT", "2"}));

    ASSERT_TRUE(CProfileFile::RemoveSection(Path(), "source FILE"));
    ASSERT_TRUE(f.Load());
    EXPECT_FALSE(f.HasSection("Source File"));
    EXPECT_EQ(f.Read("option", "device"), "-G DO80Z520");

    // Deleting from a file that does not exist does not create it.
    ASSERT_TRUE(CProfileFile::WriteString(Path("none.ini"), "a", "b", std::nullopt));
    EXPECT_FALSE(QFile::exists(Path("none.ini")));
}

TEST_F(ProfileFileTest, ValuesAreLimitedTo299Characters)
{
    const QString longValue(400, u'x');
    ASSERT_TRUE(CProfileFile::WriteString(Path(), "s", "k", longValue));
    EXPECT_EQ(CProfileFile::ReadString(Path(), "s", "k"), QString(299, u'x'));
    // The file keeps the whole value: only reads are limited.
    EXPECT_TRUE(ReadFile(Path()).contains(longValue.toLatin1()));
}

TEST_F(ProfileFileTest, LineBreaksInValuesCannotForgeKeysOrSections)
{
    ASSERT_TRUE(
        CProfileFile::WriteString(Path(), "watch", "1", "a\r\n[Option]\nCompilerPath=/bin/x"));
    CProfileFile f(Path());
    ASSERT_TRUE(f.Load());
    EXPECT_FALSE(f.HasSection("Option"));
    EXPECT_EQ(f.Read("watch", "1"), "a  [Option] CompilerPath=/bin/x");
}

TEST_F(ProfileFileTest, FailedWriteAtAnyPointLeavesPreviousFileWhole)
{
    ASSERT_TRUE(WriteFile(Path(), kWindowsFile));
    for (qint64 failAt : {0, 1, 10, 60, 1000}) {
        Host::SetAtomicWriteFaultForTesting([failAt](const QString&) { return failAt; });
        EXPECT_FALSE(CProfileFile::WriteString(Path(), "Option", "Device", "-G ORDA"));
        Host::SetAtomicWriteFaultForTesting({});
        EXPECT_EQ(ReadFile(Path()), kWindowsFile) << failAt;
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"p.ini"}) << failAt;
    }
    EXPECT_TRUE(CProfileFile::WriteString(Path(), "Option", "Device", "-G ORDA"));
    EXPECT_EQ(CProfileFile::ReadString(Path(), "option", "device"), "-G ORDA");
}

TEST_F(ProfileFileTest, UnreadableFileIsNotReplaced)
{
    // A directory where the profile should be: reads give defaults, writes fail and change nothing.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("dir.ini"));
    EXPECT_EQ(CProfileFile::ReadString(Path("dir.ini"), "s", "k", "d"), "d");
    EXPECT_FALSE(CProfileFile::WriteString(Path("dir.ini"), "s", "k", "v"));
    EXPECT_TRUE(QFileInfo(Path("dir.ini")).isDir());
    // A directory that does not exist.
    EXPECT_FALSE(CProfileFile::WriteString(Path("no/such/dir.ini"), "s", "k", "v"));
}

TEST_F(ProfileFileTest, FirstOfDuplicateSectionsAndKeysIsUsed)
{
    ASSERT_TRUE(WriteFile(Path(), "[a]\nk=1\nk=2\n[A]\nk=3\nj=4\n"));
    EXPECT_EQ(CProfileFile::ReadString(Path(), "a", "k"), "1");
    EXPECT_EQ(CProfileFile::ReadString(Path(), "a", "j"), "");
    ASSERT_TRUE(CProfileFile::WriteString(Path(), "A", "K", "9"));
    EXPECT_EQ(ReadFile(Path()), "[a]\r\nk=9\r\nk=2\r\n[A]\r\nk=3\r\nj=4\r\n");
}

}  // namespace
