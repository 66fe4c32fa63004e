/*
 * Asks Qt for the serial ports and keeps each system location once, in the order Qt first reports
 * it.
 */
#include "gui/SerialDeviceList.h"

#ifdef KORVAN_HAVE_SERIAL_PORT_INFO
#include <QSerialPortInfo>
#endif

QStringList SerialDevicesPresent()
{
    QStringList paths;
#ifdef KORVAN_HAVE_SERIAL_PORT_INFO
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (!paths.contains(info.systemLocation())) {
            paths.append(info.systemLocation());
        }
    }
#endif
    return paths;
}
