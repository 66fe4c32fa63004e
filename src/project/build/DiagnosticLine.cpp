/*
 * Finds the file name and line number in one line of tool output. ParseDiagnosticLine cuts the
 * line to a bounded length and picks a parser by compiler style and, outside the KEIL style, by
 * the "?ASxxxx" mark. Each parser checks only the shape of the text and returns nothing when it
 * does not fit, so a location may name a file that does not exist. DiagnosticFilePath settles that
 * by resolving the name and testing for a regular file.
 */
#include "build/DiagnosticLine.h"

#include "host/NumberText.h"
#include "host/Paths.h"
#include "settings/ToolchainProfile.h"
#include "workspace/WorkspacePaths.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// Long enough for the deepest path a tool prints; the bound only keeps a pathological line cheap.
constexpr qsizetype kMaxLineChars = 4096;

int LineNumber(QStringView text)
{
    const int n = NumberText::ParseDecimal(text);
    return n <= 0 ? 1 : n;
}

// Words split at blanks, carriage returns and line feeds; a colon also ends the first word.
QStringList Words(QStringView text)
{
    QStringList words;
    QString word;
    auto flush = [&] {
        if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    };
    for (QChar c : text) {
        if (c == u' ' || c == u'\r' || c == u'\n') {
            flush();
        } else if (c == u':' && words.isEmpty() && !word.isEmpty()) {
            word += c;
            flush();
        } else {
            word += c;
        }
    }
    flush();
    return words;
}

// The first word that matches exactly, case included; -1 when there is none.
qsizetype IndexOfWord(const QStringList& words, const char* word)
{
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i] == QLatin1String(word)) {
            return i;
        }
    }
    return -1;
}

std::optional<DiagnosticLocation> ParseA51(QStringView text)
{
    if (!text.contains(u"*** WARNING ") && !text.contains(u"*** ERROR ")) {
        return std::nullopt;
    }
    const qsizetype open = text.indexOf(u'(');
    const qsizetype close = text.indexOf(u')');
    // This also covers a missing closing parenthesis, where close is -1, and one that stands
    // before the opening one.
    if (open < 0 || close <= open) {
        return std::nullopt;
    }
    QStringList parts;
    QString word;
    for (QChar c : text.mid(open + 1, close - open - 1)) {
        if (c == u' ' || c == u',' || c == u'(' || c == u')') {
            if (!word.isEmpty()) {
                parts << word;
                word.clear();
            }
        } else {
            word += c;
        }
    }
    if (!word.isEmpty()) {
        parts << word;
    }
    if (parts.size() < 3) {
        return std::nullopt;
    }
    return DiagnosticLocation{parts[0], LineNumber(parts[2])};
}

std::optional<DiagnosticLocation> ParseC51(QStringView text)
{
    const qsizetype of = text.indexOf(u"OF ");
    if (!text.contains(u"*** ") || !text.contains(u"IN LINE ") || of < 0 ||
        text.indexOf(u':', of) < 0) {
        return std::nullopt;
    }
    // The tests above match inside longer words too; looking up whole words makes sure that LINE
    // and OF stand alone and have a word after them.
    const QStringList words = Words(text);
    const qsizetype line = IndexOfWord(words, "LINE");
    const qsizetype file = IndexOfWord(words, "OF");
    if (line < 0 || file < 0 || line + 1 >= words.size() || file + 1 >= words.size()) {
        return std::nullopt;
    }
    QString name = words[file + 1];
    // Words splits at a colon only in the first word, so "C:\X.C:" arrives whole and loses just
    // its last colon here.
    if (name.endsWith(u':')) {
        name.chop(1);
    }
    if (name.isEmpty()) {
        return std::nullopt;
    }
    return DiagnosticLocation{name, LineNumber(words[line + 1])};
}

std::optional<DiagnosticLocation> ParseAsxxxx(QStringView text)
{
    const QStringList words = Words(text);
    const qsizetype line = IndexOfWord(words, "line");
    const qsizetype of = text.indexOf(u" of ");
    if (line < 0 || line + 1 >= words.size() || of < 0) {
        return std::nullopt;
    }
    // The name is cut from the text and not from the words, because splitting would break a name
    // with blanks; 4 is the length of " of ".
    const QString name = text.mid(of + 4).trimmed().toString();
    if (name.isEmpty()) {
        return std::nullopt;
    }
    return DiagnosticLocation{name, LineNumber(words[line + 1])};
}

std::optional<DiagnosticLocation> ParseColonForm(QStringView text)
{
    qsizetype end = text.indexOf(u':');
    if (end < 0) {
        return std::nullopt;
    }
    // In "C:/x.c:3: text" the first colon is at 1 and a slash follows, so the search goes on to
    // the colon at 6. The next colon is at 8, which leaves "C:/x.c" as the name and "3" as the
    // number.
    if (end + 1 < text.size() && (text[end + 1] == u'/' || text[end + 1] == u'\\')) {
        end = text.indexOf(u':', end + 1);  // a drive letter
        if (end < 0) {
            return std::nullopt;
        }
    }
    const qsizetype lineEnd = text.indexOf(u':', end + 1);
    if (lineEnd < 0 || end == 0) {
        return std::nullopt;
    }
    QString name = text.left(end).toString();
    name.replace(u'\\', u'/');
    return DiagnosticLocation{name, LineNumber(text.mid(end + 1, lineEnd - end - 1))};
}

}  // namespace

std::optional<DiagnosticLocation> ParseDiagnosticLine(QStringView text, int style)
{
    const QStringView line = text.left(kMaxLineChars);
    if (style == kStyleKeil) {
        // A C51 line can hold "*** ERROR " as well; without three words in parentheses it fails
        // here and goes on to ParseC51.
        if (auto a51 = ParseA51(line)) {
            return a51;
        }
        return ParseC51(line);
    }
    if (line.contains(u"?ASxxxx")) {
        return ParseAsxxxx(line);
    }
    return ParseColonForm(line);
}

QString DiagnosticFilePath(const QString& projectDirectory, const QString& file)
{
    const QString path = WorkspacePaths::Resolve(projectDirectory, file);
    return QFileInfo(path).isFile() ? path : QString();
}
