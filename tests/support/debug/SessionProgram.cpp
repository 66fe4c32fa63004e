#include "support/debug/SessionProgram.h"

#include <QFile>
#include <QProcess>

namespace DebugTest {

namespace {

const QString kSource = QStringLiteral(KORVAN_FIXTURES "/debug/session.c");

}  // namespace

QString BuildSessionProgram(const QString& directory)
{
    const QString copy = directory + QStringLiteral("session.c");
    QFile::remove(copy);
    if (!QFile::copy(kSource, copy)) {
        return QStringLiteral("cannot copy ") + kSource;
    }
    QProcess sdcc;
    sdcc.setWorkingDirectory(directory);
    sdcc.setProcessChannelMode(QProcess::MergedChannels);
    sdcc.start(QStringLiteral("sdcc"),
               {QStringLiteral("--debug"), QStringLiteral("-mmcs51"), QStringLiteral("session.c"),
                QStringLiteral("-o"), QStringLiteral("session.hex")});
    if (!sdcc.waitForFinished(60000) || sdcc.exitStatus() != QProcess::NormalExit ||
        sdcc.exitCode() != 0) {
        return QStringLiteral("sdcc failed: ") + QString::fromLocal8Bit(sdcc.readAll()) +
               sdcc.errorString();
    }
    return {};
}

int SessionLine(const QString& marker)
{
    QFile file(kSource);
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
