#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

#include "TestEnvironment.h"

// Test programs run with a real Qt event loop available, as the programs do, and with the
// system directory and XDG paths pointed into a temporary directory.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const QString sandbox = KorvanTest::IsolateUserDirectories();
    int status;
    {
        QCoreApplication app(argc, argv);
        status = RUN_ALL_TESTS();
    }
    QDir(sandbox).removeRecursively();
    return status;
}
