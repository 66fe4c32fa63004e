#include "support/debug/SessionProgram.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

namespace DebugTest {

namespace {

QString SourceOf(const QString& program)
{
    return QStringLiteral(KORVAN_FIXTURES "/debug/") + program + QStringLiteral(".c");
}

QString Compile(const QString& directory, const QString& program)
{
    const QString copy = directory + program + QStringLiteral(".c");
    QFile::remove(copy);
    if (!QFile::copy(SourceOf(program), copy)) {
        return QStringLiteral("cannot copy ") + SourceOf(program);
    }
    QProcess sdcc;
    sdcc.setWorkingDirectory(directory);
    sdcc.setProcessChannelMode(QProcess::MergedChannels);
    sdcc.start(QStringLiteral("sdcc"),
               {QStringLiteral("--debug"), QStringLiteral("-mmcs51"), program + QStringLiteral(".c"),
                QStringLiteral("-o"), program + QStringLiteral(".hex")});
    if (!sdcc.waitForFinished(60000) || sdcc.exitStatus() != QProcess::NormalExit ||
        sdcc.exitCode() != 0) {
        return QStringLiteral("sdcc failed: ") + QString::fromLocal8Bit(sdcc.readAll()) +
               sdcc.errorString();
    }
    return {};
}

}  // namespace

// Each program is compiled once per test program and copied from there: many sessions use it.
QString BuildSessionProgram(const QString& directory, const QString& program)
{
    static QTemporaryDir built;
    static QHash<QString, QString> errors;
    if (!errors.contains(program)) {
        errors.insert(program, Compile(built.path() + QLatin1Char('/'), program));
    }
    const QString error = errors.value(program);
    if (!error.isEmpty()) {
        return error;
    }
    for (const char* extension : {".c", ".hex", ".cdb"}) {
        const QString name = program + QLatin1String(extension);
        const QString target = directory + name;
        QFile::remove(target);
        if (!QFile::copy(built.path() + QLatin1Char('/') + name, target)) {
            return QStringLiteral("cannot copy the program to ") + target;
        }
    }
    return {};
}

int SessionLine(const QString& marker, const QString& program)
{
    QFile file(SourceOf(program));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(marker.toLatin1())) {
            return static_cast<int>(i) + 1;
        }
    }
    return -1;
}

}  // namespace DebugTest
