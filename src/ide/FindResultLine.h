#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Where a line of a Find in Files tab points: "<path>(<line>):<text>" as CFindInFiles writes it.
struct FindResultLocation {
    QString path;
    int line = 0;  // 1-based, as written; the editor's line index is one less
};

// Reads a result line back. A path may itself hold "(<digits>):", so each such place is tried
// from the left and the first whose path names an existing file wins (isFile, by default a
// look at the file system). Other lines ("Searching for ...", the closing line) give nullopt.
std::optional<FindResultLocation>
ParseFindResultLine(QStringView text, const std::function<bool(const QString&)>& isFile = {});
