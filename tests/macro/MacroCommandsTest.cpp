/*
 * Checks the text side of macros without an engine: splitting a macro into commands, finding the
 * kind of a command, cutting out its arguments and reading its numbers. These are the steps a
 * command passes through before it can take effect. The tables pin down the borders, such as which
 * keywords accept a tail and which number forms are read differently by the two number functions.
 */
#include "macro/MacroCommands.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct MatchRow {
    friend void PrintTo(const MatchRow& row, std::ostream* os) { *os << row.name; }
    const char* name;
    const char* command;
    MacroCommandKind kind;
};

class MacroCommandMatchTest : public testing::TestWithParam<MatchRow> {};

// A command that fits no rule gives None, which the table uses for each refusal.
TEST_P(MacroCommandMatchTest, FirstMatchingRuleWins)
{
    EXPECT_EQ(MatchMacroCommand(QString::fromUtf8(GetParam().command)), GetParam().kind);
}

using K = MacroCommandKind;
// Some keywords match as a prefix, so OpenProjectXYZ is still OpenProject. Others must be the
// whole command: Build,1 and Goto match nothing. Step and Stepi have to stay apart although one
// begins with the other, and letter case counts, so neither build nor Assert is known.
INSTANTIATE_TEST_SUITE_P(
    Table, MacroCommandMatchTest,
    testing::Values(
        MatchRow{"OpenProject", "OpenProject,dir,name", K::OpenProject},
        MatchRow{"OpenProjectIsAPrefix", "OpenProjectXYZ", K::OpenProject},
        MatchRow{"OpenFindProject", "OpenFindProject", K::OpenFindProject},
        MatchRow{"OpenFindProjectIsExact", "OpenFindProject,x", K::None},
        MatchRow{"OpenMacro", "OpenMacro,sub.mac", K::OpenMacro},
        MatchRow{"Build", "Build", K::Build}, MatchRow{"BuildIsExact", "Build,1", K::None},
        MatchRow{"Clean", "Clean", K::Clean},
        MatchRow{"CloseProject", "CloseProject", K::CloseProject},
        MatchRow{"Execute", "Execute", K::Execute}, MatchRow{"Go", "Go", K::Go},
        MatchRow{"GoIsExact", "Goto", K::None}, MatchRow{"WriteFlash", "WriteFlash", K::WriteFlash},
        MatchRow{"Stop", "Stop", K::Stop}, MatchRow{"Next", "Next", K::Next},
        MatchRow{"Step", "Step", K::Step}, MatchRow{"Stepi", "Stepi", K::Stepi},
        MatchRow{"FindProject", "FindProject,C:\\work", K::FindProject},
        MatchRow{"FindNextProject", "FindNextProject", K::FindNextProject},
        MatchRow{"RecordBack", "RecordBack,-2", K::RecordBack},
        MatchRow{"LoopStart", "LoopStart,3", K::LoopStart},
        MatchRow{"Assert", "ASSERT,count,0x10", K::Assert},
        MatchRow{"AssertIsCaseSensitive", "Assert,count,16", K::None},
        MatchRow{"LoopEnd", "LoopEnd", K::LoopEnd},
        MatchRow{"LoopEndIsExact", "LoopEnd,1", K::None}, MatchRow{"Wait", "Wait,2", K::Wait},
        MatchRow{"AddWatch", "AddWatch,count", K::AddWatch},
        MatchRow{"SetCompiler", "SetCompiler,New", K::SetCompiler},
        MatchRow{"SetDevice", "SetDevice,FOO", K::SetDevice},
        MatchRow{"LowerCaseKeyword", "build", K::None}),
    [](const testing::TestParamInfo<MatchRow>& info) { return std::string(info.param.name); });

// A run of separators counts as one, so no empty command comes out. A vertical tab is not a
// separator, which rules out splitting at general white space.
TEST(MacroTextTest, CommandsAreSplitAtBlanksTabsAndLineEndsOnly)
{
    EXPECT_EQ(SplitMacroText("Build  Go\r\nStepi\n\n\r ASSERT,a,1 "),
              QStringList({"Build", "Go", "Stepi", "ASSERT,a,1"}));
    EXPECT_EQ(SplitMacroText("AddWatch,a\tBuild\t\tGo"), QStringList({"AddWatch,a", "Build", "Go"}));
    EXPECT_EQ(SplitMacroText("AddWatch,a\vb"), QStringList({"AddWatch,a\vb"}));
    EXPECT_TRUE(SplitMacroText(" \r\n ").isEmpty());
}

// The second parameter is the number of arguments wanted. With 1, "a,b.mac" stays whole because no
// further comma is split; with 2, a missing argument comes back as an empty string, so a caller
// can index both.
TEST(MacroTextTest, ArgumentsFollowTheFirstCommaAndTheLastTakesTheRest)
{
    EXPECT_EQ(MacroArguments("OpenProject,C:\\a\\,demo", 2), QStringList({"C:\\a\\", "demo"}));
    EXPECT_EQ(MacroArguments("OpenMacro,a,b.mac", 1), QStringList({"a,b.mac"}));
    EXPECT_EQ(MacroArguments("ASSERT,count", 2), QStringList({"count", ""}));
    EXPECT_EQ(MacroArguments("Wait", 1), QStringList({""}));
}

struct NumberRow {
    friend void PrintTo(const NumberRow& row, std::ostream* os) { *os << row.name; }
    const char* name;
    const char* text;
    long long assertValue;
    int number;
};

class MacroNumberTest : public testing::TestWithParam<NumberRow> {};

// The same text goes through both functions, because ASSERT values may be hexadecimal and wider
// than an int while plain numbers are decimal.
TEST_P(MacroNumberTest, ReadsAsTheCLibraryDoes)
{
    EXPECT_EQ(MacroAssertValue(GetParam().text), GetParam().assertValue);
    EXPECT_EQ(MacroNumber(GetParam().text), GetParam().number);
}

// For 0x10 the first function reads 16, while the second stops at the 'x' and gives 0. Text after
// the digits is ignored, and no digits at all give 0. Values out of range stick at the limit of
// their type: 99999999999 fits a long long but becomes INT_MAX as an int.
INSTANTIATE_TEST_SUITE_P(
    Table, MacroNumberTest,
    testing::Values(NumberRow{"Decimal", "16", 16, 16}, NumberRow{"HexPrefix", "0x10", 16, 0},
                    NumberRow{"HexUpperPrefix", "0X1f", 31, 0}, NumberRow{"Negative", "-2", -2, -2},
                    NumberRow{"Empty", "", 0, 0}, NumberRow{"TrailingText", "12abc", 12, 12},
                    NumberRow{"PrefixOnly", "0x", 0, 0},
                    NumberRow{"HexDigitsWithoutPrefix", "ff", 0, 0},
                    NumberRow{"BeyondInt", "99999999999", 99999999999LL, INT_MAX},
                    NumberRow{"BelowInt", "-99999999999", -99999999999LL, INT_MIN},
                    NumberRow{"BeyondLongLong", "0x1ffffffffffffffff", LLONG_MAX, 0}),
    [](const testing::TestParamInfo<NumberRow>& info) { return std::string(info.param.name); });

}  // namespace
