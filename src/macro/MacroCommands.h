#pragma once

#include <QString>
#include <QStringList>

// The macro file's grammar: the text is split into commands at blanks, tabs, carriage returns
// and line feeds (there is no comment syntax); a command is a keyword directly followed by its arguments,
// each after a ",". Keywords are case-sensitive.

enum class MacroCommandKind {
    None,  // matches no rule
    OpenProject,
    OpenFindProject,
    OpenMacro,
    Build,
    Clean,
    CloseProject,
    Execute,
    Go,
    WriteFlash,
    Stop,
    Next,
    Step,
    Stepi,
    FindProject,
    FindNextProject,
    RecordBack,
    LoopStart,
    Assert,
    LoopEnd,
    Wait,
    AddWatch,
    SetCompiler,
    SetDevice,
    SimTest,
};

// How the tick decides that the effect of a command is over and whether it succeeded.
enum class MacroOutcomeCheck {
    None,      // success at once
    Build,     // wait while the result is 259; 257 passes
    Flash,     // wait while the result is 515; 513 passes
    Stepping,  // wait while the target runs; passes when the debugger is debugging
    Go,        // passes when the debugger is debugging
    Assert,    // passes when the result is 1
    SimTest,   // wait while the simulator runs; passes when the program's status is 0
};

// Commands longer than this are cut when they become the current command.
inline constexpr int kMacroCommandMaxLength = 499;

// The commands of a macro file's text, in order.
QStringList SplitMacroText(const QString& text);

// The rule a command matches: the table's rules in order, each by prefix or by the whole text;
// the first that matches wins.
MacroCommandKind MatchMacroCommand(const QString& command);

MacroOutcomeCheck OutcomeCheckOf(MacroCommandKind kind);

// The command's arguments after the keyword: the text after its first ",", cut at further ","
// into `count` fields, the last holding the rest. Missing fields are empty.
QStringList MacroArguments(const QString& command, int count);

// A number as the C library reads one: optional blanks and sign, then the digits as far as they
// go (none: 0). Values beyond the range of int saturate.
int MacroNumber(const QString& text, int base = 10);
// ASSERT's value: hexadecimal after a "0x" or "0X", else decimal.
long long MacroAssertValue(const QString& text);
