/*
 * Compiles a debug fixture with sdcc once per process and hands out copies of the result. The
 * first BuildSessionProgram call for a fixture compiles it in a temporary directory held by a
 * static map; later calls only copy the three files from there. SessionLine reads the fixture
 * itself, whose line numbers also hold for the copies because they are taken unchanged.
 */
#include "support/debug/SessionProgram.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace DebugTest {

namespace {

QString SourceOf(const QString& fixture)
{
    return QStringLiteral(KORVAN_FIXTURES "/debug/") + fixture;
}

}  // namespace

namespace {

QString Compile(const QString& directory, const QString& fixture)
{
    // The fixed name keeps the output names independent of the fixture. The directory must end in
    // a slash, as names are simply appended, and an old copy is removed first because QFile::copy
    // does not overwrite.
    const QString copy = directory + QStringLiteral("session.c");
    QFile::remove(copy);
    if (!QFile::copy(SourceOf(fixture), copy)) {
        return QStringLiteral("cannot copy ") + SourceOf(fixture);
    }
    QProcess sdcc;
    sdcc.setWorkingDirectory(directory);
    sdcc.setProcessChannelMode(QProcess::MergedChannels);
    sdcc.start(QStringLiteral("sdcc"),
               {QStringLiteral("--debug"), QStringLiteral("-mmcs51"), QStringLiteral("session.c"),
                QStringLiteral("-o"), QStringLiteral("session.hex")});
    // The wait also returns false when sdcc cannot be started; there is no output then, and
    // errorString gives the reason.
    if (!sdcc.waitForFinished(60000) || sdcc.exitStatus() != QProcess::NormalExit ||
        sdcc.exitCode() != 0) {
        return QStringLiteral("sdcc failed: ") + QString::fromLocal8Bit(sdcc.readAll()) +
               sdcc.errorString();
    }
    return {};
}

}  // namespace

// Each program is compiled once per test program and copied from there: many sessions use it.
QString BuildSessionProgram(const QString& directory, const QString& fixture)
{
    struct Built {
        std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
        QString error;
    };
    static std::map<QString, Built> programs;
    auto found = programs.find(fixture);
    if (found == programs.end()) {
        found = programs.emplace(fixture, Built{}).first;
        // The error is kept with the entry, so a failed compile is reported again to later callers
        // and not retried.
        found->second.error = Compile(found->second.dir->path() + QLatin1Char('/'), fixture);
    }
    const QTemporaryDir& built = *found->second.dir;
    const QString& error = found->second.error;
    if (!error.isEmpty()) {
        return error;
    }
    for (const char* name : {"session.c", "session.hex", "session.cdb"}) {
        const QString target = directory + QLatin1String(name);
        QFile::remove(target);
        if (!QFile::copy(built.path() + QLatin1Char('/') + QLatin1String(name), target)) {
            return QStringLiteral("cannot copy the program to ") + target;
        }
    }
    return {};
}

int SessionLine(const QString& marker, const QString& fixture)
{
    QFile file(SourceOf(fixture));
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
