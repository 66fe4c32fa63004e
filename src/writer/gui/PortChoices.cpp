#include "writer/gui/PortChoices.h"

#include "gui/SerialDeviceList.h"
#include "link/CPortTarget.h"
#include "writer/WriterLists.h"

QStringList KelvasparPortChoices()
{
    QStringList choices = WriterLists::PortNames();
    choices.append(CPortTarget::kSimulator);
    for (const QString& path : SerialDevicesPresent()) {
        if (!choices.contains(path)) {
            choices.append(path);
        }
    }
    return choices;
}
