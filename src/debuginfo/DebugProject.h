#pragma once

#include <QString>
#include <QStringList>

// What loading the debug information needs to know of the open project and the settings.
struct DebugProject {
    int compilerStyle = 2;  // 1 Classic, 2 New style (CDB), 3 KEIL
    QString directory;      // ends with the path separator
    QString name;
    QString hexFileName;  // normally name + ".hex"
    QStringList sources;  // the project's source list: bare names or full paths

    QString CdbPath() const { return directory + name + QStringLiteral(".cdb"); }
    QString HexPath() const { return directory + hexFileName; }
};
