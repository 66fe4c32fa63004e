// The exact text of the batch-file lines for the three compiler styles.
#include "build/BatchText.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Makes the tool set for one compiler style, with invented paths that show up unchanged in the
// expected lines. Styles 1 and 2 share the compiler name but differ in directory, assembler and
// options, so a mixed-up style is visible in the text. The device is a parameter because some
// devices change which options a command gets.
BuildTools Tools(int style, const QString& device = "-G DO80Z520")
{
    BuildTools t;
    t.style = style;
    t.device = device;
    // Both flags are derived from the device string by exact comparison. The default device sets
    // neither, "-G ZENVA21" sets only smallPage and "-G PALOMIX10" sets only palomix.
    t.smallPage = device == "-G ZENVA21";
    t.palomix = device == "-G PALOMIX10";
    switch (style) {
    case 1:
        // The list is evaluated before the assignment, so the flags read from `t` are the ones
        // just computed. The values go by position and must follow the field order of BuildTools.
        t = {1,  "/k/bin/rozod", "/k/bin/talasm", "/k/bin/tallnk", "--debug", "-gstabs",
             "", device,         t.smallPage,     t.palomix};
        break;
    case 2:
        t = {2,
             "/k/bin/new/rozod",
             "/k/bin/new/asx8051",
             "/k/bin/new/aslink",
             "--debug -I /k/include_new",
             "-cjl",
             "",
             device,
             t.smallPage,
             t.palomix};
        break;
    // Any number other than 1 or 2 ends up here and gets style 3.
    default:
        t = {3,
             "/keil/bin/c51",
             "/keil/bin/a51",
             "/keil/bin/bl51",
             "ROM(LARGE) DEBUG",
             "NOMOD51 DEBUG",
             "RAMSIZE(256)",
             device,
             t.smallPage,
             t.palomix};
        break;
    }
    return t;
}

// One row of the table. `actual` holds finished text: the function under test runs while the table
// is built, before any test body, so the test itself only compares two strings.
struct TextCase {
    // The row's name in test output, not a dump of its bytes.
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    QString actual;
    QString expected;
};

// The fixture is empty; it exists to carry the parameter type.
class BatchLines : public testing::TestWithParam<TextCase> {};

TEST_P(BatchLines, AreExact)
{
    EXPECT_EQ(GetParam().actual, GetParam().expected);
}

using namespace BatchText;

// Rows differ in one condition at a time. With the option flag false, style 2 drops "--debug -I
// /k/include_new", while style 3 ignores the flag. The device disappears when style 2 compiles for
// a small page, when style 1 links for palomix, and in the style 2 link. Guard lines end in LF,
// the commands in CRLF. In library lists "mathlib.h" yields neither a compile line nor an object,
// "crc.v2.c" becomes "crc.v2.rel", and the last field decides whether a cd line is written. ar,
// ranlib and oh51 are expected in the compiler's directory, since BuildTools is given no path for
// them.
INSTANTIATE_TEST_SUITE_P(
    Styles, BatchLines,
    testing::Values(
        TextCase{"CompileClassic", CompileStep(Tools(1), "main.c", true),
                 "/k/bin/rozod --debug -c -G DO80Z520 main.c\r\n"},
        TextCase{"CompileNewStyle", CompileStep(Tools(2), "main.c", true),
                 "/k/bin/new/rozod --debug -I /k/include_new -c -G DO80Z520 main.c\r\n"},
        TextCase{"CompileNewStyleSmallPageHasNoDevice",
                 CompileStep(Tools(2, "-G ZENVA21"), "main.c", true),
                 "/k/bin/new/rozod --debug -I /k/include_new -c main.c\r\n"},
        TextCase{"CompileWithoutOptions", CompileStep(Tools(2), "crc8.c", false),
                 "/k/bin/new/rozod -c -G DO80Z520 crc8.c\r\n"},
        TextCase{"CompileKeil", CompileStep(Tools(3), "MAIN.C", true),
                 "/keil/bin/c51 MAIN.C ROM(LARGE) DEBUG\r\n"},
        TextCase{"CompileKeilWithoutOptionsIsUnchanged", CompileStep(Tools(3), "MAIN.C", false),
                 "/keil/bin/c51 MAIN.C ROM(LARGE) DEBUG\r\n"},
        TextCase{"AssembleClassic", AssembleStep(Tools(1), "util.asm"),
                 "/k/bin/talasm -gstabs -a=util.lst util.asm -o util.rel\r\n"},
        TextCase{"AssembleNewStyle", AssembleStep(Tools(2), "util.asm"),
                 "/k/bin/new/asx8051 -cjl util.asm\r\n"},
        TextCase{"AssembleKeil", AssembleStep(Tools(3), "util.asm"),
                 "/keil/bin/a51 util.asm NOMOD51 DEBUG\r\n"},
        TextCase{"NamesWithBlanksAreQuoted", AssembleStep(Tools(1), "my util.asm"),
                 "/k/bin/talasm -gstabs \"-a=my util.lst\" \"my util.asm\" -o \"my util.rel\"\r\n"},
        TextCase{"HeaderHasNoStep", SourceStep(Tools(2), "main.h", true), ""},
        TextCase{"GuardLines", GuardLines("main.rel"),
                 "@echo off\nif not exist main.rel exit\n@echo on\n"},
        TextCase{"LinkNewStyleHasNoDevice",
                 LinkCommand(Tools(2), {"main.rel", {"util.rel"}, {}}, "demo"),
                 "/k/bin/new/rozod --debug -I /k/include_new main.rel util.rel -o demo.hex\r\n"},
        TextCase{"LinkClassic", LinkCommand(Tools(1), {"main.rel", {"util.rel"}, {}}, "demo"),
                 "/k/bin/rozod --debug -G DO80Z520 main.rel util.rel -o demo.exe\r\n"},
        TextCase{"LinkClassicPalomixHasNoDevice",
                 LinkCommand(Tools(1, "-G PALOMIX10"), {"main.rel", {}, {}}, "demo"),
                 "/k/bin/rozod --debug main.rel -o demo.exe\r\n"},
        TextCase{"LinkKeilJoinsWithCommasThenOh51",
                 LinkCommand(Tools(3), {"main.obj", {"util.obj", "io.obj"}, {}}, "demo"),
                 "/keil/bin/bl51 main.obj, util.obj, io.obj TO \"demo.exe\" RAMSIZE(256)\r\n"
                 "/keil/bin/oh51 demo.exe\r\n"},
        TextCase{"LinkWithLibraries",
                 LinkCommand(Tools(2), {"main.rel", {}, {"mathlib", "io lib"}}, "demo"),
                 "/k/bin/new/rozod --debug -I /k/include_new main.rel -L. -lmathlib \"-lio lib\" "
                 "-o demo.hex\r\n"},
        TextCase{"LibraryWithAHeaderInItsList",
                 LibraryLines(Tools(2),
                              {"/w/lib/", "mathlib", {"crc8.c", "mathlib.h", "fix.asm"}, true}),
                 "cd /w/lib/\r\n/k/bin/new/rozod -c -G DO80Z520 crc8.c\r\n"
                 "/k/bin/new/asx8051 -cjl fix.asm\r\n"
                 "/k/bin/new/ar cr Libmathlib.a crc8.rel fix.rel\r\n"
                 "/k/bin/new/ranlib Libmathlib.a\r\n"},
        TextCase{"LibraryOnADriveGetsItsDriveLine",
                 LibraryLines(Tools(3), {"D:/w/lib/", "m", {"a.c"}, true}),
                 "D:\r\ncd D:/w/lib/\r\n/keil/bin/c51 a.c ROM(LARGE) DEBUG\r\n"
                 "/keil/bin/ar cr Libm.a a.rel\r\n/keil/bin/ranlib Libm.a\r\n"},
        TextCase{"LibraryObjectDropsOnlyTheLastExtension",
                 LibraryLines(Tools(2), {"/w/", "own", {"crc.v2.c"}, false}),
                 "/k/bin/new/rozod -c -G DO80Z520 crc.v2.c\r\n"
                 "/k/bin/new/ar cr Libown.a crc.v2.rel\r\n/k/bin/new/ranlib Libown.a\r\n"},
        TextCase{"MainLibraryProjectHasNoCd",
                 LibraryLines(Tools(2), {"/w/", "own", {"a.c"}, false}),
                 "/k/bin/new/rozod -c -G DO80Z520 a.c\r\n/k/bin/new/ar cr Libown.a a.rel\r\n"
                 "/k/bin/new/ranlib Libown.a\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
