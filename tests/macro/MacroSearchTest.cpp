/*
 * Checks the search for .tvp workspace files, first as a plain function over made-up listings,
 * then through the FindProject commands on a real tree. FindWorkspaceFile keeps its place only in
 * the `last` argument: empty means the first match, otherwise the walk passes over files until it
 * meets `last`, clears it and returns the next match. A caller must therefore store each result in
 * `last` before asking again. The real tree's order depends on the file system, so the expected
 * list is read from the same directories by a separate walk.
 */
#include "macro/MacroSearch.h"
#include "MacroEngineFixture.h"

#include <QDir>

#include <dirent.h>

#include <map>

namespace {

// A directory tree given as listings, in the order a file system would list them.
MacroDirectoryLister FakeTree(std::map<QString, std::vector<MacroDirectoryEntry>> tree)
{
    return [tree = std::move(tree)](const QString& directory) {
        const auto it = tree.find(directory);
        return it == tree.end() ? std::vector<MacroDirectoryEntry>() : it->second;
    };
}

// The two flags are set apart: a directory has the first, a plain file the second. An entry with
// neither, like "link.tvp" below, is passed over.
MacroDirectoryEntry File(const char* name)
{
    return {QString::fromUtf8(name), false, true};
}

MacroDirectoryEntry Dir(const char* name)
{
    return {QString::fromUtf8(name), true, false};
}

TEST(MacroSearchTest, WalksDepthFirstInListingOrder)
{
    // "sub" is entered where it is listed, between z.tvp and A.TVP, and "deeper" comes before
    // m.tvp for the same reason. Nothing is sorted, and the extension matches in any case.
    const MacroDirectoryLister lister = FakeTree({
        {"/r/", {File("z.tvp"), Dir("sub"), File("notes.txt"), File("A.TVP")}},
        {"/r/sub/", {Dir("deeper"), File("m.tvp")}},
        {"/r/sub/deeper/", {File("d.Tvp")}},
    });
    QStringList found;
    QString last;
    for (QString path = FindWorkspaceFile("/r/", last, lister); !path.isEmpty();
         path = FindWorkspaceFile("/r/", last, lister)) {
        found << path;
        last = path;
    }
    EXPECT_EQ(found, QStringList({"/r/z.tvp", "/r/sub/deeper/d.Tvp", "/r/sub/m.tvp", "/r/A.TVP"}));
    EXPECT_TRUE(last.isEmpty());  // the last match was met and forgotten
}

TEST(MacroSearchTest, OnlyTheTextAfterTheFirstDotCounts)
{
    // Only ".tvp" matches: "a.old.tvp" has "old.tvp" after its first dot, "b.tvp.bak" has
    // "tvp.bak", "tvp" has no dot, and the other two are not plain files.
    const MacroDirectoryLister lister = FakeTree({
        {"/r/",
         {File("a.old.tvp"),
          File("tvp"),
          File("b.tvp.bak"),
          Dir("dir.tvp"),
          File(".tvp"),
          {"link.tvp", false, false}}},
        {"/r/dir.tvp/", {}},
    });
    QString last;
    EXPECT_EQ(FindWorkspaceFile("/r/", last, lister), "/r/.tvp");
    EXPECT_EQ(PatternExtensions("*.tvp"), QStringList({"tvp"}));
    EXPECT_EQ(PatternExtensions("*.c;*.H *.asm"), QStringList({"c", "h", "asm"}));
}

TEST(MacroSearchTest, LastFoundMissingFromTheTreeFindsNothing)
{
    const MacroDirectoryLister lister = FakeTree({{"/r/", {File("a.tvp"), File("b.tvp")}}});
    // The walk never meets this path, so it returns no match and leaves `last` as it was. An empty
    // result with `last` still set thus differs from having reached the end of the matches.
    QString last = "/r/gone.tvp";
    EXPECT_TRUE(FindWorkspaceFile("/r/", last, lister).isEmpty());
    EXPECT_EQ(last, "/r/gone.tvp");
}

// The walk an independent reader of the directories would make: readdir order, depth first.
void ReaddirWalk(const QString& directory, QStringList& found)
{
    DIR* dir = opendir(QFile::encodeName(directory).constData());
    ASSERT_NE(dir, nullptr);
    while (const dirent* entry = readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        // Following these two entries would make the recursion endless.
        if (name == "." || name == "..") {
            continue;
        }
        if (entry->d_type == DT_DIR) {
            ReaddirWalk(directory + name + '/', found);
        } else if (name.section('.', 1).compare("tvp", Qt::CaseInsensitive) == 0) {
            found << directory + name;
        }
    }
    closedir(dir);
}

class MacroFindProjectTest : public MacroEngineFixture {
protected:
    void SetUp() override
    {
        m_root = Path("tree/");
        // The first three files match. The others have "txt", "tvp.bak" and "old.tvp" after the
        // first dot, so the check for 3 also guards the expected list itself.
        for (const char* file : {"alpha/alpha.tvp", "beta/deep/beta.TVP", "gamma.tvp",
                                 "alpha/readme.txt", "beta/old.tvp.bak", "beta/deep/x.old.tvp"}) {
            ASSERT_TRUE(KorvanTest::WriteFile(m_root + file, "[Option]\r\n"));
        }
        ReaddirWalk(m_root, m_expected);
        ASSERT_EQ(m_expected.size(), 3);
    }

    static QString Backslashed(const QString& path) { return QString(path).replace('/', '\\'); }

    QString m_root;
    QStringList m_expected;
};

TEST_F(MacroFindProjectTest, FindsEachWorkspaceInTurnThenStops)
{
    const QString cwd = QDir::currentPath();
    // The root is given with backslashes. The log repeats it as written, while the paths found
    // come out with forward slashes.
    ASSERT_TRUE(StartText("FindProject," + Backslashed(m_root) +
                          " OpenFindProject FindNextProject OpenFindProject FindNextProject "
                          "OpenFindProject FindNextProject AddWatch,never"));
    RunTicks(20);

    QStringList opened;
    QString log = "MACRO : FindProject," + Backslashed(m_root) + "\n";
    for (int i = 0; i < 3; ++i) {
        const QFileInfo info(m_expected[i]);
        // The workspace name ends at the first dot, so "beta.TVP" is opened as "beta", and the
        // directory keeps its closing slash.
        opened << "OpenWorkspace " + info.absolutePath() + "/ " +
                      info.fileName().section('.', 0, 0);
        if (i > 0) {
            log += "MACRO : FindNextProject\n";
        }
        log += "- Find Project : " + m_expected[i] + "\nMACRO : OpenFindProject\n";
    }
    // The fourth search finds nothing and ends the macro, so "AddWatch,never" is not reached.
    log += "MACRO : FindNextProject\n- not found\nMACRO : Close \n";
    EXPECT_EQ(m_host.calls, opened);
    EXPECT_EQ(LogText(), log);
    ASSERT_TRUE(m_recorder.run.end.has_value());
    EXPECT_EQ(m_recorder.run.end->reason, MacroEndReason::NotFound);
    EXPECT_EQ(QDir::currentPath(), cwd);
}

TEST_F(MacroFindProjectTest, FindProjectStartsOverFromTheFirst)
{
    ASSERT_TRUE(StartText("FindProject," + m_root + " FindNextProject FindProject," + m_root));
    // The log shows that FindNextProject had moved on to the second match, so the first one can be
    // the last found only if FindProject forgot that position.
    RunTicks(3);
    EXPECT_EQ(m_engine->LastFoundWorkspace(), m_expected[0]);
    EXPECT_TRUE(LogText().contains("- Find Project : " + m_expected[1] + "\n"));
}

TEST_F(MacroFindProjectTest, RelativeRootIsTakenFromTheCurrentDirectory)
{
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Path("tree/beta")));
    // Start itself executes FindProject, so the directory has to be right only during this call.
    // It is set back before the ASSERT, which could otherwise leave the test early and the whole
    // process in the wrong place.
    const bool started = StartText("FindProject,deep");
    QDir::setCurrent(cwd);
    ASSERT_TRUE(started);
    EXPECT_EQ(m_engine->LastFoundWorkspace(), m_root + "beta/deep/beta.TVP");
}

}  // namespace
