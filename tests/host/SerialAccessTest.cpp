// The hint for a serial device the user may not open names the group that grants access here.
#include "host/SerialAccess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Hint(const char* group)
{
    return QStringLiteral("add your user to the %1 group (sudo usermod -aG %1 $USER) and log in "
                          "again")
        .arg(QLatin1String(group));
}

}  // namespace

TEST(SerialAccessTest, NamesTheGroupThatOwnsTheDevice)
{
    // Serial devices belong to uucp on some systems; the hint must not say dialout there.
    const group* uucp = getgrnam("uucp");
    if (geteuid() != 0 || uucp == nullptr) {
        GTEST_SKIP() << "needs root and a group uucp to give a file another group";
    }
    QTemporaryDir dir;
    struct Row {
        const char* name;
        gid_t gid;
        mode_t mode;
        const char* group;
    };
    const Row rows[] = {
        {"GroupMayReadAndWrite", uucp->gr_gid, 0660, "uucp"},
        {"GroupMayOnlyRead", uucp->gr_gid, 0640, "dialout"},  // joining it would not help
        {"RootsGroup", 0, 0660, "dialout"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QLatin1String(row.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ASSERT_EQ(chown(path.toLocal8Bit().constData(), 0, row.gid), 0);
        ASSERT_EQ(chmod(path.toLocal8Bit().constData(), row.mode), 0);
        EXPECT_EQ(Host::SerialAccessHint(path), Hint(row.group));
    }
    EXPECT_EQ(Host::SerialAccessHint(dir.filePath("absent")), Hint("dialout"));
}
