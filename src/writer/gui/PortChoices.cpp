/*
 * Joins the fixed port names with the detected devices, fixed names first, leaving out a device
 * whose path is already listed.
 */
#include "writer/gui/PortChoices.h"

#include "gui/SerialDeviceList.h"
#include "writer/WriterLists.h"

QStringList KelvasparPortChoices()
{
    QStringList choices = WriterLists::PortNames();
    for (const QString& path : SerialDevicesPresent()) {
        if (!choices.contains(path)) {
            choices.append(path);
        }
    }
    return choices;
}
