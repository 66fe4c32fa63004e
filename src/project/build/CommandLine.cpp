/*
 * Splits a command line into words and writes words back in a form that splits into the same list.
 * Split walks the text once, carrying the word being built and two flags, one for being inside a
 * word and one for being inside quotes. In the other direction Join passes each word to Quote,
 * which asks NeedsQuotes whether the word can stand as it is. No state is kept between calls.
 */
#include "build/CommandLine.h"

namespace CommandLine {

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool NeedsQuotes(const QString& word)
{
    // Left bare, an empty word would vanish between two blanks; written as "" it survives, because
    // in Split a quote alone starts a word.
    if (word.isEmpty()) {
        return true;
    }
    for (QChar c : word) {
        if (IsBlank(c) || QStringView(u"\"&|<>^;,%").contains(c)) {
            return true;
        }
    }
    return false;
}

}  // namespace

QStringList Split(QStringView line)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    qsizetype i = 0;
    while (i < line.size()) {
        const QChar c = line[i];
        if (c == u'\\') {
            qsizetype n = 0;
            while (i < line.size() && line[i] == u'\\') {
                ++n;
                ++i;
            }
            inWord = true;
            if (i < line.size() && line[i] == u'"') {
                // With three backslashes before a quote, one is kept and the odd one makes the
                // quote text. With an even count the quote stays at i, and the next pass toggles
                // quoting on it.
                word += QString(n / 2, u'\\');
                if (n % 2 == 1) {
                    word += u'"';
                    ++i;
                }
            } else {
                word += QString(n, u'\\');
            }
            continue;
        }
        if (c == u'"') {
            inWord = true;
            if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                word += u'"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        if (IsBlank(c) && !quoted) {
            if (inWord) {
                words << word;
                word.clear();
                inWord = false;
            }
            ++i;
            continue;
        }
        word += c;
        inWord = true;
        ++i;
    }
    if (inWord) {
        words << word;
    }
    return words;
}

QString Operand(const QString& path)
{
    return path.startsWith(u'-') ? QStringLiteral("./") + path : path;
}

QString Quote(const QString& word)
{
    if (!NeedsQuotes(word)) {
        return word;
    }
    QString out = QStringLiteral("\"");
    qsizetype backslashes = 0;
    for (QChar c : word) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            out += QString(backslashes * 2 + 1, u'\\');
            out += u'"';
        } else {
            out += QString(backslashes, u'\\');
            out += c;
        }
        backslashes = 0;
    }
    // The closing quote comes next, so a trailing run is doubled; otherwise its last backslash
    // would escape that quote.
    out += QString(backslashes * 2, u'\\');
    out += u'"';
    return out;
}

QString Join(const QStringList& words)
{
    QStringList quoted;
    quoted.reserve(words.size());
    for (const QString& w : words) {
        quoted << Quote(w);
    }
    return quoted.join(u' ');
}

}  // namespace CommandLine
