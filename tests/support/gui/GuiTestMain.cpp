#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

#include "TestEnvironment.h"

// Widget tests run inside a QApplication on the offscreen platform (unless the caller chose
// another, e.g. xvfb for screenshots), with the same sandboxed user directories as the rest.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QString sandbox = KorvanTest::IsolateUserDirectories();
    int status;
    {
        QApplication app(argc, argv);
        status = RUN_ALL_TESTS();
    }
    QDir(sandbox).removeRecursively();
    return status;
}
