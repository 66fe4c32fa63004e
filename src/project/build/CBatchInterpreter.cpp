/*
 * Interprets a batch text line by line. Run strips and echoes each line, then RunLine either
 * handles it as a built-in form or hands its words to RunCommand, which runs a child process and
 * waits for it. The working directory and the echo switch live in the object, are reset by each
 * Run and are changed by the lines themselves. A false from RunLine ends the batch.
 */
#include "build/CBatchInterpreter.h"

#include "build/CommandLine.h"
#include "host/CChildProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

bool Is(const QString& word, const char* keyword)
{
    return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

// Only a bare ASCII letter and colon match: "C:" does, "C:\out" does not.
bool IsDriveChange(const QString& line)
{
    return line.size() == 2 && line[0].isLetter() && line[0].unicode() < 128 && line[1] == u':';
}

// The text after the first word of a line and the blanks that follow it.
QString RestAfterFirstWord(const QString& line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i] != u' ' && line[i] != u'\t') {
        ++i;
    }
    // Inner blanks survive, which splitting into words would lose: "cd my dir" gives "my dir".
    return line.mid(i).trimmed();
}

}  // namespace

void CBatchInterpreter::Run(const QString& text, const QString& workingDirectory, const Sink& sink)
{
    m_directory = QDir::cleanPath(QDir(workingDirectory).absolutePath());
    m_echo = true;
    static const QRegularExpression kLineEnd(QStringLiteral("\r?\n"));
    for (const QString& raw : text.split(kLineEnd)) {
        // Checked before each line, so nothing further starts after a cancel.
        if (m_child.Cancelled()) {
            return;
        }
        QString line = raw.trimmed();
        bool quiet = false;
        while (line.startsWith(u'@')) {
            quiet = true;
            line = line.mid(1).trimmed();
        }
        if (line.isEmpty()) {
            continue;
        }
        // Decided before the line takes effect: a plain "echo off" is still echoed itself, "@echo
        // off" is not.
        if (m_echo && !quiet) {
            sink(u'\n' + Prompt() + line + u'\n');
        }
        if (!RunLine(line, sink)) {
            return;
        }
    }
}

bool CBatchInterpreter::RunLine(const QString& line, const Sink& sink)
{
    if (IsDriveChange(line)) {
        return true;
    }
    const QStringList words = CommandLine::Split(line);
    if (words.isEmpty()) {
        return true;
    }
    const QString& first = words.front();
    if (Is(first, "exit")) {
        return false;
    }
    // Any other use of echo falls through and is run as a program of that name.
    if (Is(first, "echo") && words.size() == 2 && (Is(words[1], "off") || Is(words[1], "on"))) {
        m_echo = Is(words[1], "on");
        return true;
    }
    if (Is(first, "cd") || Is(first, "chdir")) {
        ChangeDirectory(RestAfterFirstWord(line), sink);
        return true;
    }
    if (Is(first, "if") && words.size() >= 5 && Is(words[1], "not") && Is(words[2], "exist")) {
        if (QFileInfo::exists(PathInBatch(words[3]))) {
            return true;
        }
        const QStringList then = words.mid(4);
        if (then.size() == 1 && Is(then.front(), "exit")) {
            return false;
        }
        // The rest of the line is interpreted as a line of its own, without a second echo, and its
        // result is passed up, so a nested exit also ends the batch.
        return RunLine(CommandLine::Join(then), sink);
    }
    RunCommand(words, sink);
    return true;
}

// A failure only writes a message; RunLine returns true afterwards and the next line runs.
void CBatchInterpreter::RunCommand(const QStringList& words, const Sink& sink)
{
    const QString program = Host::FindProgram(words.front(), m_directory);
    if (program.isEmpty()) {
        sink(kNotRecognized.arg(words.front()));
        return;
    }
    const Host::ChildOutcome outcome = m_child.Run(program, words.mid(1), m_directory, sink);
    if (outcome.kind == Host::ChildOutcome::Kind::NotFound) {
        sink(kNotRecognized.arg(words.front()));
    } else if (outcome.kind == Host::ChildOutcome::Kind::FailedToStart) {
        sink(kCannotStart.arg(words.front(), outcome.error));
    }
}

void CBatchInterpreter::ChangeDirectory(const QString& argument, const Sink& sink)
{
    // cd takes the rest of its line as the directory; quotes are needed only around names
    // with characters that would otherwise split the line.
    QString target = argument;
    // Quoted, only the first word counts; unquoted, the whole rest of the line is the directory.
    if (target.startsWith(u'"')) {
        const QStringList words = CommandLine::Split(target);
        target = words.isEmpty() ? QString() : words.front();
    }
    if (target.isEmpty()) {
        sink(QDir::toNativeSeparators(m_directory) + u'\n');
        return;
    }
    const QString path = PathInBatch(target);
    // On failure m_directory stays as it was, and the following lines run there.
    if (!QFileInfo(path).isDir()) {
        sink(kNoSuchDirectory);
        return;
    }
    m_directory = QDir::cleanPath(path);
}

QString CBatchInterpreter::Prompt() const
{
    return QDir::toNativeSeparators(m_directory) + u'>';
}

// cd changes only m_directory, not the directory of this process, so relative names must be
// resolved here: with /p, out/a.rel becomes /p/out/a.rel. Absolute paths are kept.
QString CBatchInterpreter::PathInBatch(const QString& path) const
{
    return QDir(m_directory).absoluteFilePath(path);
}
