/*
 * Builds the JSON objects the adapter sends and converts addresses to and from text. Successful,
 * failed and malformed requests all get their answer through Response, which copies seq and
 * command from the request so that the client can match the two.
 */
#include "dap/DapMessages.h"

namespace DapMessages {

QJsonObject Response(const QJsonObject& request, bool success, const QJsonObject& body,
                     const QString& message)
{
    QJsonObject response{{"type", "response"},
                         {"request_seq", request.value("seq").toInt()},
                         {"command", request.value("command").toString()},
                         {"success", success}};
    if (!body.isEmpty()) {
        response.insert("body", body);
    }
    if (!message.isEmpty()) {
        response.insert("message", message);
        // A failure with a message carries the error object as its body, in place of any body
        // passed in.
        if (!success) {
            response.insert("body",
                            QJsonObject{{"error", QJsonObject{{"id", 1}, {"format", message}}}});
        }
    }
    return response;
}

QJsonObject Event(const QString& name, const QJsonObject& body)
{
    QJsonObject event{{"type", "event"}, {"event", name}};
    if (!body.isEmpty()) {
        event.insert("body", body);
    }
    return event;
}

QJsonObject MalformedResponse(int requestSeq, const QString& command, const QString& why)
{
    return Response(QJsonObject{{"seq", requestSeq}, {"command", command}}, false, {}, why);
}

QString Address(int address)
{
    return QString::asprintf("0x%04X", static_cast<unsigned>(address));
}

int ParseAddress(const QString& text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    // Without 0x the text is decimal: "0x10" is 16, "10" is 10, and "1F" or a value too big for
    // int gives -1.
    const int value = trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                          ? trimmed.mid(2).toInt(&ok, 16)
                          : trimmed.toInt(&ok, 10);
    return ok && value >= 0 ? value : -1;
}

}  // namespace DapMessages
