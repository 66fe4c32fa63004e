/*
 * Starts the running test executable again through setpriv with nobody's user and group ids and a
 * gtest filter, and returns either a reason to skip or the child's output and exit state.
 */
#include "support/link/OrdinaryUserRun.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

namespace LinkTest {

COrdinaryUserRun RunThisProgramAsNobody(const QString& gtestFilter, int timeoutMs)
{
    COrdinaryUserRun run;
    if (geteuid() != 0) {
        run.skipReason = QStringLiteral("not root: these tests already ran as this user");
        return run;
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        run.skipReason = QStringLiteral("setpriv (util-linux) is missing: cannot change user");
        return run;
    }
    // The entry lies in storage owned by the C library that a later lookup may overwrite, so its
    // ids are used just below and the pointer is not kept.
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
        run.skipReason = QStringLiteral("there is no user nobody");
        return run;
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The directory this program was started in may be closed to nobody, so the child starts in
    // the root directory.
    child.setWorkingDirectory(QStringLiteral("/"));
    child.start(setpriv, {QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                          QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                          QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                          QStringLiteral("--gtest_filter=") + gtestFilter});
    // A child that does not start or overruns is no skip: skipReason stays empty, normalExit false
    // and exitCode -1, so the caller sees a failed run with whatever was printed.
    if (!child.waitForStarted(10000) || !child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished(5000);
        run.output = QString::fromLocal8Bit(child.readAll());
        run.output += QStringLiteral("\n(not started or not finished in time)");
        return run;
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    // setpriv's own codes for a program it could not start (not reachable for nobody).
    if (child.exitCode() == 126 || child.exitCode() == 127) {
        run.skipReason =
            QStringLiteral("this test program cannot run as nobody here:\n") + run.output;
        return run;
    }
    run.normalExit = child.exitStatus() == QProcess::NormalExit;
    // The code means something only when normalExit is true.
    run.exitCode = child.exitCode();
    return run;
}

}  // namespace LinkTest
