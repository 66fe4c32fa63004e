/*
 * Turns the tool settings of a build into text and keeps that text in a file for the next build.
 * SettingsChanged makes the text afresh and compares it byte for byte with the file.
 */
#include "build/CompileRecord.h"

#include "host/AtomicFile.h"

#include <QFile>

namespace CompileRecord {

namespace {

QString PathOf(const BuildJob& job)
{
    return job.Path(job.name + ".settings");
}

}  // namespace

QByteArray SettingsOf(const BuildJob& job)
{
    const BuildTools& t = job.tools;
    // Any change to this layout makes existing records differ, so SettingsChanged then reports a
    // change for them.
    return QStringLiteral("style=%1\ncompiler=%2\ncompiler options=%3\nassembler=%4\n"
                          "assembler options=%5\ndevice=%6\nsmall page=%7\n")
        .arg(t.style)
        .arg(t.compiler, t.compilerOption, t.assembler, t.asmOption, t.device)
        .arg(t.smallPage ? 1 : 0)
        .toUtf8();
}

bool SettingsChanged(const BuildJob& job)
{
    QFile file(PathOf(job));
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    return file.readAll() != SettingsOf(job);
}

void Write(const BuildJob& job)
{
    Host::WriteFileAtomically(PathOf(job), SettingsOf(job), nullptr);
}

}  // namespace CompileRecord
