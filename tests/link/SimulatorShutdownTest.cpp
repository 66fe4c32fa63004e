// rariro-sim ends at once on SIGTERM even when its client stopped reading: the replies still
// queued are dropped instead of each waiting for room on the line.
#include "TestEnvironment.h"
#include "link/CEmulatorProtocol.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

TEST(SimulatorShutdownTest, SigtermEndsAtOnceWhenTheClientStoppedReading)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath("link");
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral(KORVAN_BIN_DIR "/rariro-sim"), {"--link", link});
    ASSERT_TRUE(sim.waitForReadyRead(10000)) << sim.readAll().constData();

    const int fd = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios raw{};
    ASSERT_EQ(0, ::tcgetattr(fd, &raw));
    ::cfmakeraw(&raw);
    ASSERT_EQ(0, ::tcsetattr(fd, TCSANOW, &raw));
    // Each read asks for 256 bytes (a reply of over 500 characters): far more than the line
    // holds, and none of it is ever read.
    const QByteArray read = CEmulatorProtocol::Frame("mX,0000,0100");
    for (int i = 0; i < 400; ++i) {
        if (::write(fd, read.constData(), static_cast<size_t>(read.size())) < 0) {
            break;  // the line is full: the simulator has stopped reading too
        }
    }
    ::usleep(500 * 1000);

    QElapsedTimer clock;
    clock.start();
    sim.terminate();
    const bool ended = sim.waitForFinished(20000);
    const qint64 took = clock.elapsed();
    if (!ended) {
        sim.kill();
        sim.waitForFinished(5000);
    }
    ::close(fd);
    ASSERT_TRUE(ended) << "still serving 20 s after SIGTERM";
    // Each stalled reply used to hold the end back by two seconds.
    EXPECT_LT(took, 5000);
    EXPECT_EQ(QProcess::NormalExit, sim.exitStatus());
}

}  // namespace
