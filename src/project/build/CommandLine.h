#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The words of a command line in a batch file. They follow the rules Windows programs use to
// split their command line, so the generated files read the same on both hosts:
//   - blanks and tabs outside double quotes separate words;
//   - a double quote toggles quoting and is removed; inside quotes "" stands for one quote;
//   - 2n backslashes before a quote stand for n backslashes (the quote then toggles),
//     2n+1 backslashes before a quote for n backslashes and a literal quote;
//   - other backslashes are literal.
// Nothing else is special: no variables, redirections or command separators. A word is data.
namespace CommandLine {

QStringList Split(QStringView line);

// One word as a batch line must hold it to split back into exactly `word`: unchanged when it
// has nothing that needs quoting, else in double quotes with quotes and the backslashes before
// them escaped. Characters the Windows interpreter treats as operators or separators
// (& | < > ^ % ; ,) are quoted too, so the line also means the same there.
QString Quote(const QString& word);

// A file name as a tool's operand: one starting with '-' ("-rf.c") gets "./" so that no tool
// reads it as an option.
QString Operand(const QString& path);

// The words quoted and joined with single blanks.
QString Join(const QStringList& words);

}  // namespace CommandLine
