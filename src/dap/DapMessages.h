#pragma once

#include <QJsonObject>
#include <QString>

// The message shapes of the protocol the adapter answers with.
namespace DapMessages {

QJsonObject Response(const QJsonObject& request, bool success, const QJsonObject& body = {},
                     const QString& message = {});
QJsonObject Event(const QString& name, const QJsonObject& body = {});
// A request that could not be read as one: the response names what was wrong.
QJsonObject MalformedResponse(int requestSeq, const QString& command, const QString& why);

// "0x1234"; and back (decimal too), -1 when the text is no address.
QString Address(int address);
int ParseAddress(const QString& text);

}  // namespace DapMessages
