/*
 * Builds the JSON compile database of a build and writes it beside the workspace file. Text makes
 * one entry for each C source and asks CompilerArguments for its command, which starts from the
 * same compile step text the batch file uses. For a compiler named rozod, that command goes
 * through PlanRozod and comes out as an sdcc command line. Write joins Text and PathOf and
 * replaces the file atomically.
 */
#include "build/CompileDatabase.h"

#include "build/CommandLine.h"
#include "host/AtomicFile.h"

#include "RozodArguments.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace CompileDatabase {

namespace {

// <root>/include_new of the wrapper at <root>/bin/new/rozod (links followed, as it does).
QString WrapperIncludeDirectory(const QString& wrapper)
{
    // For /opt/k/bin/new/rozod this is /opt/k/bin/new, so two steps up reach /opt/k.
    QDir root = QFileInfo(QFileInfo(wrapper).canonicalFilePath()).dir();
    if (!root.cdUp() || !root.cdUp()) {
        return QString();
    }
    const QString include = root.filePath(QStringLiteral("include_new"));
    return QFileInfo(include).isDir() ? include : QString();
}

QStringList CompilerArguments(const BuildJob& job, const BuildSource& source)
{
    QStringList words = CommandLine::Split(BatchText::CompileStep(job.tools, source.word, true).trimmed());
    if (words.isEmpty() || QFileInfo(job.tools.compiler).fileName() != u"rozod") {
        return words;
    }
    // Starts at 1 because word 0 is the compiler itself, which "sdcc" replaces below.
    std::vector<std::string> arguments;
    for (qsizetype i = 1; i < words.size(); ++i) {
        arguments.push_back(words[i].toStdString());
    }
    QString directory = job.directory;
    // The size test keeps the root directory "/" from becoming an empty string.
    if (directory.endsWith(u'/') && directory.size() > 1) {
        directory.chop(1);
    }
    const RozodPlan plan =
        PlanRozod(arguments, {directory.toStdString(),
                              WrapperIncludeDirectory(job.tools.compiler).toStdString(),
                              [](const std::string& path) {
                                  return QFileInfo(QString::fromStdString(path)).isFile();
                              }});
    QStringList sdcc{QStringLiteral("sdcc")};
    for (const std::string& argument : plan.sdccArguments) {
        sdcc << QString::fromStdString(argument);
    }
    return sdcc;
}

}  // namespace

QByteArray Text(const BuildJob& job)
{
    QJsonArray entries;
    for (const BuildSource& source : job.sources) {
        // Headers and assembler sources get no entry.
        if (!BatchText::IsCSource(source.path)) {
            continue;
        }
        entries.append(QJsonObject{
            {"directory", QDir::cleanPath(job.directory)},
            {"file", QFileInfo(source.path).absoluteFilePath()},
            {"arguments", QJsonArray::fromStringList(CompilerArguments(job, source))},
        });
    }
    return QJsonDocument(entries).toJson(QJsonDocument::Indented);
}

QString PathOf(const BuildJob& job)
{
    return QFileInfo(job.workspaceFile).absoluteDir().filePath(kFileName);
}

bool Write(const BuildJob& job, QString* error)
{
    return Host::WriteFileAtomically(PathOf(job), Text(job), error);
}

}  // namespace CompileDatabase
