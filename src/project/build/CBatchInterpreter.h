#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace Host {
class CChildProcess;
}

// Runs the batch files the build writes (comp.bat, link.bat, libcomp.bat) without a shell, by
// interpreting the few line forms they hold:
//   @echo off / @echo on     stop / start echoing command lines (echo is on at the start)
//   if not exist FILE exit   end the batch when FILE does not exist (FILE may be quoted)
//   X:                       a drive change: nothing on this host
//   cd DIR                   change the batch's working directory
//   exit                     end the batch
//   anything else            a command: words split as CommandLine::Split does, the first
//                            naming the program (see Host::FindProgram), run as a child
//                            process with its output passed on
// A leading '@' keeps a line from being echoed. An echoed line is written as the Windows
// interpreter writes it: an empty line, then the prompt (working directory and '>') and the
// line. A program that cannot be started gives one line saying so, and the batch goes on.
// Exit codes do not stop a batch; guard lines do.
//
// Thread rules: Run blocks its caller (the batch runner's worker) and calls the sink there.
class CBatchInterpreter {
public:
    using Sink = std::function<void(const QString& text)>;

    static inline const QString kNotRecognized =
        QStringLiteral("'%1' is not recognized as an internal or external command,\n"
                       "operable program or batch file.\n");
    static inline const QString kCannotStart = QStringLiteral("'%1' cannot be started: %2\n");
    static inline const QString kNoSuchDirectory =
        QStringLiteral("The system cannot find the path specified.\n");

    explicit CBatchInterpreter(Host::CChildProcess& child) : m_child(child) {}

    // Runs the text of a batch file, starting in workingDirectory. Returns when the batch ends,
    // at an exit, or once the child process was cancelled.
    void Run(const QString& text, const QString& workingDirectory, const Sink& sink);

private:
    // False when the batch ends at this line.
    bool RunLine(const QString& line, const Sink& sink);
    void RunCommand(const QStringList& words, const Sink& sink);
    void ChangeDirectory(const QString& argument, const Sink& sink);
    QString Prompt() const;
    QString PathInBatch(const QString& path) const;

    Host::CChildProcess& m_child;
    QString m_directory;
    bool m_echo = true;
};
