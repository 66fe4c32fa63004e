/*
 * Recovers the path and line number by testing each bracketed number from the left.
 */
#include "ide/FindResultLine.h"

#include <QFileInfo>

std::optional<FindResultLocation>
ParseFindResultLine(QStringView text, const std::function<bool(const QString&)>& isFile)
{
    const auto exists = [&](const QString& path) {
        return isFile ? isFile(path) : QFileInfo(path).isFile();
    };
    for (qsizetype open = text.indexOf(u'('); open > 0; open = text.indexOf(u'(', open + 1)) {
        qsizetype close = open + 1;
        while (close < text.size() && text[close].isDigit() && text[close].unicode() < 0x80) {
            ++close;
        }
        if (close == open + 1 || close + 1 >= text.size() || text[close] != u')' ||
            text[close + 1] != u':') {
            continue;
        }
        bool ok = false;
        const int line = text.mid(open + 1, close - open - 1).toInt(&ok);
        const QString path = text.left(open).toString();
        // A number too large for int clears ok, and the file is looked up only after the cheaper
        // checks.
        if (ok && line > 0 && exists(path)) {
            return FindResultLocation{path, line};
        }
    }
    return std::nullopt;
}
