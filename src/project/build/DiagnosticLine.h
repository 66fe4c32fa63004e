#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// A compiler, assembler or linker diagnostic found in a line of the BUILD tab.
struct DiagnosticLocation {
    QString file;  // as the tool wrote it (host separators)
    int line = 1;  // 1-based; 0 or a number that does not parse reads as 1
};

// The forms, by compiler style (at most the first 100 characters of the line are read):
//   style 3, A51: "*** WARNING " or "*** ERROR " and "(file, LINE n)" - the first and third
//                 words of the first parenthesised part;
//   style 3, C51: "*** ", "IN LINE n" and "OF file:" - the words after LINE and OF;
//   styles 1, 2, ASxxxx: "?ASxxxx-Error-<o> in line n of file" - the word after "line" and the
//                 rest of the line after "of" (so a file name may hold blanks);
//   styles 1, 2, colon form: "file:n:text", where a drive letter's colon ("C:/x.c:3:") does
//                 not end the file name.
std::optional<DiagnosticLocation> ParseDiagnosticLine(QStringView text, int style);

// The file a diagnostic names, as the editor should open it: relative names in the project
// directory (matched without regard to case), absolute names as they stand. Empty when there
// is no such file.
QString DiagnosticFilePath(const QString& projectDirectory, const QString& file);
