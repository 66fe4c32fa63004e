#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// File patterns of Find in Files, matched as the Windows file functions match them: '*' is any
// run of characters, '?' one character, letters match without regard to case, and a pattern
// ending in ".*" also matches a name without a dot ("*.*" matches every name).
bool MatchesFilePattern(QStringView pattern, QStringView name);

// The patterns of a list separated by semicolons, trimmed of blanks, empty ones left out.
QStringList SplitFilePatterns(const QString& patterns);
