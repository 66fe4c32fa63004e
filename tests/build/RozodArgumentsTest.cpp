/*
 * Checks how a rozod command line is rewritten into arguments for SDCC, and how tool output lines
 * and file names are judged. The plan tests go through Plan(), which fixes the working directory,
 * the device header directory and the set of existing files, so lookups are answered from memory.
 * They compare the rewritten arguments, the link flag, the output path and the indices. The
 * remaining tests call the line and name checks directly.
 */
#include "RozodArguments.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Words = std::vector<std::string>;

// The lambda holds its own copy of the set. With the default empty set no archive is ever found.
RozodPlan Plan(const Words& args, std::set<std::string> files = {})
{
    return PlanRozod(args, {"/w/p", "/k/include_new",
                            [files](const std::string& path) { return files.count(path) > 0; }});
}

TEST(RozodArguments, DropsTheDeviceOptionAndAddsTheDeviceHeaders)
{
    const RozodPlan plan = Plan({"--debug", "-c", "-G", "DO80Z520", "-GZENVA21", "main.c"});
    EXPECT_EQ(plan.sdccArguments, (Words{"--debug", "-c", "main.c", "-I", "/k/include_new"}));
    EXPECT_FALSE(plan.link);
    // Indices count in the rewritten list: main.c was argument 5 and becomes 2 once -G, its value
    // and -GZENVA21 are gone.
    EXPECT_EQ(plan.sourceIndex, 2);
}

// --opt-code-size is a switch: it took the next argument as its value, and "-c" went with it.
TEST(RozodArguments, SwitchesEndingLikeSizedOptionsTakeNoValue)
{
    const RozodPlan compile = Plan({"--opt-code-size", "-c", "main.c"});
    EXPECT_FALSE(compile.link);
    EXPECT_GE(compile.sourceIndex, 0);
    const RozodPlan sized = Plan({"--xram-size", "1024", "-c", "main.c"});
    EXPECT_FALSE(sized.link);
    EXPECT_EQ(sized.sdccArguments[1], "1024");
}

TEST(RozodArguments, ASourceElsewhereGetsItsObjectBesideIt)
{
    // The relative directory is appended to the working directory as written, so the ".." stays.
    EXPECT_EQ(Plan({"-c", "../lib/util.c"}).Output(), "/w/p/../lib/");
    EXPECT_EQ(Plan({"-c", "/x/y.c"}).Output(), "/x/");
    EXPECT_EQ(Plan({"-c", "main.c"}).Output(), "");
    EXPECT_EQ(Plan({"-c", "-o", "out/", "/x/y.c"}).Output(), "out/");
}

TEST(RozodArguments, LibraryNamesAnArchiveOnTheLibraryPath)
{
    // -lmathlib changes because Libmathlib.a exists in the -L directory; -lmcs51 finds no such
    // file and passes through, yet both count as libraries.
    const RozodPlan plan = Plan({"--debug", "-I", "/k/include_new", "main.rel", "-L.", "-lmathlib",
                                 "-lmcs51", "-o", "demo.hex"},
                                {"/w/p/./Libmathlib.a"});
    EXPECT_EQ(plan.sdccArguments,
              (Words{"--debug", "-I", "/k/include_new", "main.rel", "-L.", "-lLibmathlib.a",
                     "-lmcs51", "-o", "demo.hex", "-I", "/k/include_new"}));
    EXPECT_TRUE(plan.link);
    EXPECT_EQ(plan.Output(), "demo.hex");
    EXPECT_EQ(plan.objectIndices, (std::vector<int>{3}));
    EXPECT_EQ(plan.libraryIndices, (std::vector<int>{5, 6}));
}

TEST(RozodArguments, ErrorLinesOfEveryTool)
{
    for (const char* line :
         {"main.c:4: syntax error: token -> '}' ; column 1",
          "main.c:5: error 20: Undefined identifier 'y'",
          "bad.c:1:21: fatal error: nothing.h: No such file or directory",
          "?ASlink-Warning-Undefined Global '_f' referenced by module 'main'",
          "?ASxxxx-Error-<o> in line 9 of util.asm", "util.asm:9: Error: <o> .org in REL area",
          "ERROR: Bad checksum in file big.ihx", "Error reading file big.ihx"}) {
        EXPECT_TRUE(IsErrorLine(line)) << line;
    }
    // The word "error" inside a quoted identifier must not turn a warning into an error.
    for (const char* line : {"main.c:3: warning 112: function 'f' implicit declaration",
                             "main.c:9: warning 85: unreferenced local variable : 'error_count'"}) {
        EXPECT_FALSE(IsErrorLine(line)) << line;
    }
}

TEST(RozodArguments, NamesTheToolsCannotCarryAreSanitized)
{
    EXPECT_TRUE(IsCompilerSafeName("main_2.c"));
    EXPECT_FALSE(IsCompilerSafeName("my file.c"));
    EXPECT_FALSE(IsCompilerSafeName("a$b.c"));
    EXPECT_TRUE(IsLinkerSafePath("../lib/x.rel"));
    EXPECT_FALSE(IsLinkerSafePath("a;b.rel"));
    // Each bad character gives one underscore, so the space and the quote after "d" give two.
    EXPECT_EQ(SanitizedName("a;b&c|d \"e'$f`.c"), "a_b_c_d__e__f_.c");
    // Names the tools would read as options.
    EXPECT_FALSE(IsCompilerSafeName("-rf.c"));
    EXPECT_TRUE(IsCompilerSafeName("a-b.c"));
    EXPECT_FALSE(IsLinkerSafePath("-rf.rel"));
    // A dash that starts the file name is refused even behind a directory.
    EXPECT_FALSE(IsLinkerSafePath("./-rf.rel"));
    EXPECT_TRUE(IsLinkerSafePath("./a-b.rel"));
    EXPECT_EQ(SanitizedName("-rf.c"), "_rf.c");
}

}  // namespace
