/*
 * Puts a one-file project and its option.ini on disk, then wraps DAP requests so that a test gets
 * the useful part of the reply instead of the whole message. Reads follow ids: ScopeReference
 * turns a scope's name into a reference, and Variables takes that number. A reply without the
 * expected body or key gives an empty result, not an error.
 */
#include "DapTestSupport.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace DapTest {

bool WriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // A short write counts as failure. Without QIODevice::Text the bytes go out unchanged, so the
    // \r\n ends of option.ini stay as written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

QString PrepareWorkspace(const QString& projectDir, const QString& source, const QString& name,
                         const QString& systemDir, const QString& simulatorLink)
{
    QDir().mkpath(projectDir);
    QDir().mkpath(systemDir);
    // QFile::copy does not overwrite, so a second call with the same directory and name ends here.
    // projectDir is joined without a separator and must end in a slash; systemDir gets one below.
    if (!QFile::copy(source, projectDir + name + ".c")) {
        return QStringLiteral("cannot copy ") + source;
    }
    QByteArray workspace = KorvanTest::ReadFile(KORVAN_SAMPLES "/demo/demo.tvp");
    // With name "blink", 1=main.c becomes 1=blink.c. Text that is not found is left alone without
    // an error.
    workspace.replace("1=main.c", "1=" + name.toLocal8Bit() + ".c")
        .replace("1=demo.exe", "1=" + name.toLocal8Bit() + ".exe");
    if (!WriteFile(projectDir + name + ".tvp", workspace) ||
        !WriteFile(systemDir + "/option.ini",
                   "[Option]\r\nCOM=" + simulatorLink.toLocal8Bit() +
                       "\r\nBAUDRATE=57600\r\nCLOCKFINAL=0100E1C5C7\r\nEMULROM=0\r\nEMULRAM=0\r\n"
                       "EMULCLOCK=0\r\nEMULRESET=0\r\n")) {
        return QStringLiteral("cannot write the workspace or option.ini");
    }
    return {};
}

int MarkedLine(const QString& file, const QString& marker)
{
    const QList<QByteArray> lines = KorvanTest::ReadFile(file).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(marker.toLatin1())) {
            return static_cast<int>(i + 1);
        }
    }
    return -1;
}

QJsonArray SetBreakpoints(CDapClient& client, const QString& path, const QList<int>& lines)
{
    QJsonArray wanted;
    for (const int line : lines) {
        wanted.append(QJsonObject{{"line", line}});
    }
    return Body(client.Request("setBreakpoints",
                               {{"source", QJsonObject{{"path", path}}}, {"breakpoints", wanted}}))
        .value("breakpoints")
        .toArray();
}

QJsonArray Frames(CDapClient& client)
{
    return Body(client.Request("stackTrace", {{"threadId", 1}})).value("stackFrames").toArray();
}

std::map<QString, QJsonObject> Variables(CDapClient& client, int reference)
{
    std::map<QString, QJsonObject> byName;
    const QJsonArray variables =
        Body(client.Request("variables", {{"variablesReference", reference}}))
            .value("variables")
            .toArray();
    for (const QJsonValue& v : variables) {
        // If a name occurs twice, the later variable wins.
        byName[v.toObject().value("name").toString()] = v.toObject();
    }
    return byName;
}

int ScopeReference(CDapClient& client, const QString& name)
{
    for (const QJsonValue& scope :
         Body(client.Request("scopes", {{"frameId", 1}})).value("scopes").toArray()) {
        if (scope.toObject().value("name").toString() == name) {
            return scope.toObject().value("variablesReference").toInt();
        }
    }
    // The protocol gives 0 to things without children, so it can stand for "no such scope".
    return 0;
}

}  // namespace DapTest
