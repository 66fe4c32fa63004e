// The project tree and the target project of a selected item.
#include "workspace/CFileView.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Only the name and sources are filled in; a test that needs library projects pushes them onto
// m_libraries itself, and their order there is the index TargetProject later returns.
CProjectRecord Project(const QString& name, const QStringList& sources)
{
    CProjectRecord record;
    record.m_name = name;
    record.m_sources = sources;
    return record;
}

// "text" of each child of a node, in order.
QStringList Children(const CFileView& view, int id)
{
    QStringList texts;
    for (int child : view.At(id).children) {
        texts << view.At(child).text;
    }
    return texts;
}

TEST(FileViewTest, SourcesAndHeadersAreGroupedPerProject)
{
    // Only the .h extension, in either letter case, puts a file under the headers: BOARD.H moves
    // there, while x.hpp stays with the sources. Both path styles keep their full text as the
    // label.
    CProjectRecord main = Project("demo", {"main.c", "defs.h", "BOARD.H", "boot.asm", "x.hpp",
                                           "C:\\lib\\util.c", "/inc/io.h"});
    // This library has the same title as a group, so the lookup of "Source Files" from the root
    // must still give the project's own files.
    main.m_libraries.push_back(Project("Source Files", {"s.c", "s.h"}));
    main.m_libraries.push_back(Project("util", {}));
    CFileView view;
    view.Rebuild(main);

    EXPECT_EQ(view.At(0).text, "demo");
    EXPECT_EQ(Children(view, 0), QStringList({"Source Files", "Header Files", "Library Project"}));
    EXPECT_EQ(Children(view, view.Find(0, "Source Files")),
              QStringList({"main.c", "boot.asm", "x.hpp", "C:\\lib\\util.c"}));
    EXPECT_EQ(Children(view, view.Find(0, "Header Files")),
              QStringList({"defs.h", "BOARD.H", "/inc/io.h"}));
    const int group = view.Find(0, "Library Project");
    EXPECT_EQ(Children(view, group), QStringList({"Source Files", "util"}));
    const int library = view.At(group).children.front();
    EXPECT_EQ(Children(view, view.Find(library, "Header Files")), QStringList{"s.h"});

    // Expanded: the root, its two groups and each library node.
    EXPECT_TRUE(view.At(0).expanded);
    EXPECT_TRUE(view.At(view.Find(0, "Header Files")).expanded);
    EXPECT_TRUE(view.At(library).expanded);
    EXPECT_FALSE(view.At(view.Find(library, "Source Files")).expanded);
}

TEST(FileViewTest, TargetProjectComesFromTheNearestRootOrLibraryNode)
{
    CProjectRecord main = Project("demo", {"main.c"});
    main.m_libraries.push_back(Project("Source Files", {"a.c"}));  // named like a group
    main.m_libraries.push_back(Project("util", {"b.h"}));
    // With two libraries called util, a search by name could not tell them apart; c.c must give
    // index 2, not 1.
    main.m_libraries.push_back(Project("util", {"c.c"}));  // the same name twice
    CFileView view;
    view.Rebuild(main);
    const int group = view.Find(0, "Library Project");
    const std::vector<int> libraries = view.At(group).children;
    auto file = [&](int parent, const QString& groupName, const QString& name) {
        return view.Find(view.Find(parent, groupName), name);
    };

    // The target is an index into m_libraries or kMainProject. The selected library is -1 unless
    // the library node itself is selected, so a.c gives target 0 but selected library -1.
    const struct {
        int item;
        int target;
        int selectedLibrary;
    } rows[] = {
        {0, CFileView::kMainProject, -1},
        {file(0, "Source Files", "main.c"), CFileView::kMainProject, -1},
        {group, CFileView::kMainProject, -1},
        {libraries[0], 0, 0},
        {file(libraries[0], "Source Files", "a.c"), 0, -1},
        {file(libraries[1], "Header Files", "b.h"), 1, -1},
        {libraries[2], 2, 2},
        {file(libraries[2], "Source Files", "c.c"), 2, -1},
    };
    for (const auto& r : rows) {
        // A negative id means a lookup above failed; stopping here keeps it from reaching At.
        ASSERT_GE(r.item, 0);
        view.SetSelection({r.item});
        EXPECT_EQ(view.TargetProject(), r.target) << view.At(r.item).text.toStdString();
        EXPECT_EQ(view.SelectedLibrary(), r.selectedLibrary);
    }
    view.SetSelection({});
    EXPECT_EQ(view.TargetProject(), CFileView::kMainProject);
    // No node has id 999, so the selection must end up empty instead of holding a dangling id.
    view.SetSelection({999});
    EXPECT_TRUE(view.Selection().empty());
}

}  // namespace
