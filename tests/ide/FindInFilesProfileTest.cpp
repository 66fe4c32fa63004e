// The Find in Files options and histories in the per-user profile: defaults, what "Find" writes,
// and the lists read back without holes.
#include "ide/CFindInFilesProfile.h"

#include "TestEnvironment.h"
#include "host/ProfileFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Saves and loads find options and histories through one profile object on an ini file in a
// temporary folder. SaveOnFind takes the options plus a current text and an older list for each
// history, and Load returns them as one state. The tests look at the raw keys as well as the
// loaded state, so an entry left behind in the file is noticed even where Load would skip it.
class FindInFilesProfileTest : public testing::Test {
protected:
    QString Key(const QString& key) const
    {
        return CProfileFile::ReadString(m_path, "FindInFiles", key, "<absent>");
    }

    QTemporaryDir m_tmp;
    // Initialised from m_tmp and then used to build m_profile, so these three members must stay in
    // this order.
    QString m_path = m_tmp.filePath("brisolt.ini");
    CFindInFilesProfile m_profile{m_path};
};

TEST_F(FindInFilesProfileTest, EmptyProfileGivesTheDefaults)
{
    // Nothing has written the file yet, so every value here is a default; only the types list
    // starts with an entry.
    const auto state = m_profile.Load();
    EXPECT_TRUE(state.options.matchCase);
    EXPECT_TRUE(state.options.subFolders);
    EXPECT_TRUE(state.options.wholeWord);
    EXPECT_TRUE(state.options.nextPane);
    EXPECT_TRUE(state.finds.isEmpty());
    EXPECT_EQ(state.types, QStringList{"*.*"});
    EXPECT_TRUE(state.folders.isEmpty());
}

TEST_F(FindInFilesProfileTest, FindWritesOptionsAndFieldFirstWithoutRepeats)
{
    // Neighbouring options get opposite values, so mixing up two adjacent ones would show in the
    // keys below.
    const CFindInFilesProfile::Options options{false, true, false, true};
    // "count" is already second in the old list: it moves to the front and its old place closes
    // up, giving count, main, init.
    ASSERT_TRUE(m_profile.SaveOnFind(options, "count", {"main", "count", "init"}, "*.c",
                                     {"*.*", "*.c"}, "/src/", {}));
    EXPECT_EQ(Key("MatchCase"), "0");
    EXPECT_EQ(Key("SubFolders"), "1");
    EXPECT_EQ(Key("Wholewordonly"), "0");
    EXPECT_EQ(Key("NextPane"), "1");
    EXPECT_EQ(Key("Find0"), "count");
    EXPECT_EQ(Key("Find1"), "main");
    EXPECT_EQ(Key("Find2"), "init");
    EXPECT_EQ(Key("Find3"), "<absent>");
    EXPECT_EQ(Key("Types0"), "*.c");
    EXPECT_EQ(Key("Types1"), "*.*");
    EXPECT_EQ(Key("Types2"), "<absent>");
    EXPECT_EQ(Key("Folder0"), "/src/");

    const auto state = m_profile.Load();
    EXPECT_FALSE(state.options.matchCase);
    EXPECT_FALSE(state.options.wholeWord);
    EXPECT_EQ(state.finds, (QStringList{"count", "main", "init"}));
    EXPECT_EQ(state.types, (QStringList{"*.c", "*.*"}));
    EXPECT_EQ(state.folders, QStringList{"/src/"});
}

TEST_F(FindInFilesProfileTest, HistoryKeepsTenAndLeavesNoStaleEntries)
{
    QStringList twelve;
    for (int i = 0; i < 12; ++i) {
        twelve << QString("t%1").arg(i);
    }
    ASSERT_TRUE(m_profile.SaveOnFind({}, "new", twelve, "*.*", {}, "/", {}));
    EXPECT_EQ(Key("Find0"), "new");
    // The new text takes slot 0 and t0 to t8 fill slots 1 to 9, so t9, t10 and t11 are dropped.
    EXPECT_EQ(Key("Find9"), "t8");
    EXPECT_EQ(m_profile.Load().finds.size(), 10);
    // A shorter list afterwards (the stored one had a repeat of the field) removes the tail.
    ASSERT_TRUE(m_profile.SaveOnFind({}, "a", {"a", "a"}, "*.*", {}, "/", {}));
    EXPECT_EQ(m_profile.Load().finds, QStringList{"a"});
    EXPECT_EQ(Key("Find1"), "<absent>");
}

TEST_F(FindInFilesProfileTest, ListIsReadUpToItsFirstHole)
{
    // Find2 is left out, so reading stops after "b" and Find3 is ignored. SubFolders is left out
    // too and falls back to its default of true.
    ASSERT_TRUE(KorvanTest::WriteFile(
        m_path, "[FindInFiles]\r\nFind0=a\r\nFind1=b\r\nFind3=d\r\nMatchCase=0\r\n"));
    const auto state = m_profile.Load();
    EXPECT_EQ(state.finds, (QStringList{"a", "b"}));
    EXPECT_FALSE(state.options.matchCase);
    EXPECT_TRUE(state.options.subFolders);
}

}  // namespace
