/*
 * Matches names against wildcard patterns and splits a semicolon list into such patterns.
 */
#include "ide/FindFilePattern.h"

namespace {

bool SameLetter(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// Glob match with one backtrack point: the last '*' seen.
bool Glob(QStringView pattern, QStringView name)
{
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || SameLetter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            // The last star takes one more character and the rest is retried. For "*ab" on "aab",
            // b fails against the second a, so matching restarts there and succeeds.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which can match nothing, may remain.
    while (p < pattern.size() && pattern[p] == u'*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

bool MatchesFilePattern(QStringView pattern, QStringView name)
{
    // "*.*" on "readme" fails here for want of a dot, then matches below as "*".
    if (Glob(pattern, name)) {
        return true;
    }
    // "name.*" also stands for "name" without an extension.
    return pattern.endsWith(u".*") && !name.contains(u'.') && Glob(pattern.chopped(2), name);
}

QStringList SplitFilePatterns(const QString& patterns)
{
    QStringList list;
    for (const QString& part : patterns.split(u';')) {
        const QString pattern = part.trimmed();
        if (!pattern.isEmpty()) {
            list << pattern;
        }
    }
    return list;
}
