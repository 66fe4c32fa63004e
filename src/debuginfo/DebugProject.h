#pragma once

#include "settings/CompilerStyle.h"

#include <QString>
#include <QStringList>

// What loading the debug information needs to know of the open project and the settings.
struct DebugProject {
    int compilerStyle = kStyleNew;  // a CompilerStyle
    QString directory;              // ends with the path separator
    QString name;
    QString hexFileName;  // normally name + ".hex"
    QStringList sources;  // the project's source list: bare names or full paths

    QString CdbPath() const { return directory + name + QStringLiteral(".cdb"); }
    QString HexPath() const { return directory + hexFileName; }
};
