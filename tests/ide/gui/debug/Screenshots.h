#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

namespace DebugWindowsTest {

// With KORVAN_SCREENSHOT_DIR set, saves the widget as <name>.png there (run under xvfb-run with
// QT_QPA_PLATFORM=xcb for real fonts); false only when a file could not be written.
inline bool SaveScreenshot(QWidget& widget, const QString& name)
{
    const QString directory = qEnvironmentVariable("KORVAN_SCREENSHOT_DIR");
    if (directory.isEmpty()) {
        return true;
    }
    QDir().mkpath(directory);
    return widget.grab().save(QDir(directory).filePath(name + QStringLiteral(".png")));
}

}  // namespace DebugWindowsTest
