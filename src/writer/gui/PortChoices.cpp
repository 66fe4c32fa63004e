#include "writer/gui/PortChoices.h"

#include "writer/WriterLists.h"

#ifdef KORVAN_HAVE_SERIAL_PORT_INFO
#include <QSerialPortInfo>
#endif

QStringList KelvasparPortChoices()
{
    QStringList choices = WriterLists::PortNames();
#ifdef KORVAN_HAVE_SERIAL_PORT_INFO
    // Only the listing uses the serial port module; the line itself is our own device code.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (!choices.contains(info.systemLocation())) {
            choices.append(info.systemLocation());
        }
    }
#endif
    return choices;
}
