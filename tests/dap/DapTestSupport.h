#pragma once

#include "DapClient.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <map>

// What the session tests of the adapter share: a workspace of one C file set up for SDCC and the
// simulator, and the requests they ask the way a client's views do.
namespace DapTest {

inline QJsonObject Body(const QJsonObject& message)
{
    return message.value("body").toObject();
}

bool WriteFile(const QString& path, const QByteArray& text);
// <projectDir><name>.c copied from `source` and <name>.tvp made from the demo's workspace, with
// option.ini in systemDir pointing the port at the simulator's link. Empty on success, else why.
QString PrepareWorkspace(const QString& projectDir, const QString& source, const QString& name,
                         const QString& systemDir, const QString& simulatorLink);
// The 1-based line of `file` that carries the marker comment, -1 without one.
int MarkedLine(const QString& file, const QString& marker);

// The breakpoints as the adapter answered them.
QJsonArray SetBreakpoints(CDapClient& client, const QString& path, const QList<int>& lines);
QJsonArray Frames(CDapClient& client);
// The variables of a reference, by name.
std::map<QString, QJsonObject> Variables(CDapClient& client, int reference);
int ScopeReference(CDapClient& client, const QString& name);

}  // namespace DapTest
