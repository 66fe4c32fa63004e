/*
 * Exercises atomic saving against the ways a save can go wrong: a disk that fills, links,
 * directories, FIFOs, devices and leftovers of a killed save. The pattern shared by the failure
 * tests is to write known old content, make a save fail, then compare the error text and the old
 * bytes. Listing the directory shows whether a temporary was left behind. Disk-full errors come
 * from an injected fault hook, a small tmpfs or /dev/full. The hook outlives a single call, so it
 * is cleared after each test.
 */
#include "SmallDisk.h"
#include "TestEnvironment.h"
#include "host/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

using KorvanTest::ReadFile;
using KorvanTest::WriteFile;

namespace {

// The bytes repeat every 61 positions, which does not divide 4096, so a dropped or misplaced page
// changes the content. Seeds 'a' and 'A' differ by 32 at every index, so old and new data can't be
// confused.
QByteArray Pattern(int size, char seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(seed + i % 61);
    }
    return bytes;
}

class AtomicWriteTest : public testing::Test {
protected:
    // Runs even when an ASSERT ends the test early, so a fault set by one test can't reach the
    // next.
    void TearDown() override { Host::SetAtomicWriteFaultForTesting({}); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QStringList Entries() const
    {
        // Hidden brings in dot files and System brings in FIFOs and the like; directories are not
        // listed.
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    QTemporaryDir m_dir;
};

TEST_F(AtomicWriteTest, ShortWritesAtAnyPointLeaveTheOldFileAndSayWhy)
{
    // 9000 bytes over an 11,533-byte file, the disk full after 0 .. all of them (the last row
    // fails only when the file is synced, as delayed allocation does).
    const QByteArray old = Pattern(11533, 'a');
    const QByteArray fresh = Pattern(9000, 'A');
    ASSERT_TRUE(WriteFile(Path("image.hex"), old));
    // The middle values sit on either side of 4096 bytes, and 8999 is one byte short of the whole
    // file.
    for (qint64 room : {0, 1, 4095, 4096, 4097, 8999, 9000}) {
        Host::SetAtomicWriteFaultForTesting([room](const QString&) { return room; });
        QString error;
        EXPECT_FALSE(Host::WriteFileAtomically(Path("image.hex"), fresh, &error)) << room;
        EXPECT_EQ(error, "No space left on device") << room;
        EXPECT_EQ(ReadFile(Path("image.hex")), old) << room;
        // A single entry means the failed save also removed its temporary.
        EXPECT_EQ(Entries(), QStringList{"image.hex"}) << room;
    }
    // With the hook gone the same save must succeed, so the seven failures left nothing that
    // blocks it.
    Host::SetAtomicWriteFaultForTesting({});
    EXPECT_TRUE(Host::WriteFileAtomically(Path("image.hex"), fresh));
    EXPECT_EQ(ReadFile(Path("image.hex")), fresh);
    EXPECT_EQ(Entries(), QStringList{"image.hex"});
}

TEST_F(AtomicWriteTest, FullTmpfsFailsTheSaveAndKeepsTheOldFile)
{
    KorvanTest::CSmallDisk disk(64);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    const QString path = disk.Path("demo.tvp");
    const QByteArray old = Pattern(11533, 'a');
    // The old file has to be on the disk before the filler takes the space.
    ASSERT_TRUE(Host::WriteFileAtomically(path, old));
    // One page of room: a 9000-byte save gets 4096 bytes onto the disk, then none.
    ASSERT_TRUE(disk.Fill(4096));
    // Both a write under one buffer's size and a larger one must notice the full disk.
    for (int size : {9000, 40000}) {
        QString error;
        EXPECT_FALSE(Host::WriteFileAtomically(path, Pattern(size, 'A'), &error)) << size;
        EXPECT_EQ(error, "No space left on device") << size;
        EXPECT_EQ(ReadFile(path), old) << size;
        // The filler has a dot name, so Hidden is needed to account for every file here.
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{".filler", "demo.tvp"}))
            << size;
    }
    disk.Empty();
    EXPECT_TRUE(Host::WriteFileAtomically(path, Pattern(9000, 'A')));
    EXPECT_EQ(ReadFile(path), Pattern(9000, 'A'));
}

TEST_F(AtomicWriteTest, KeepsModeFollowsLinksAndRefusesDirectories)
{
    ASSERT_TRUE(WriteFile(Path("option.ini"), "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(Path("option.ini")).constData(), 0640), 0);
    ASSERT_TRUE(Host::WriteFileAtomically(Path("option.ini"), "new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Path("option.ini")).constData(), &st), 0);
    // The mask drops the file type bits: a regular file's 0100640 becomes 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Through a link: the file it names changes, the link stays a link.
    ASSERT_TRUE(QFile::link(Path("option.ini"), Path("link.ini")));
    ASSERT_TRUE(Host::WriteFileAtomically(Path("link.ini"), "through the link"));
    // Replacing the link itself would leave option.ini holding "new", so both the link and its
    // target are checked.
    EXPECT_TRUE(QFileInfo(Path("link.ini")).isSymLink());
    EXPECT_EQ(ReadFile(Path("option.ini")), "through the link");

    ASSERT_TRUE(QDir(m_dir.path()).mkdir("dir.ini"));
    // WriteThrough makes no exception for directories: both modes give the same refusal.
    for (const auto mode : {Host::ENonRegularFile::Refuse, Host::ENonRegularFile::WriteThrough}) {
        QString error;
        EXPECT_FALSE(Host::WriteFileAtomically(Path("dir.ini"), "x", &error, mode));
        EXPECT_EQ(error, "is a directory");
        EXPECT_TRUE(QFileInfo(Path("dir.ini")).isDir());
    }
    QString error;
    EXPECT_FALSE(Host::WriteFileAtomically(Path("no/such/dir.ini"), "x", &error));
    EXPECT_EQ(error, "No such file or directory");
}

TEST_F(AtomicWriteTest, FifoIsWrittenThroughOrRefusedButNeverReplaced)
{
    const QString fifo = Path("out.hex");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString error;
    EXPECT_FALSE(Host::WriteFileAtomically(fifo, "data", &error));
    EXPECT_EQ(error, "not a regular file");
    // Written through, but nobody reads: a clear failure at once, not a wait for ever.
    EXPECT_FALSE(
        Host::WriteFileAtomically(fifo, "data", &error, Host::ENonRegularFile::WriteThrough));
    EXPECT_EQ(error, "no program reads from it");

    // With a reader the bytes arrive through the FIFO itself.
    const QByteArray payload = Pattern(200000, 'a');  // more than a pipe holds at once
    QByteArray received;
    std::thread reader([&] {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_CLOEXEC);
        char buffer[4096];
        ssize_t n = 0;
        // Read returns 0 once the writer closes its end, which ends the loop and the thread.
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
            received.append(buffer, n);
        }
        ::close(fd);
    });
    bool written = false;
    // Up to 2000 tries with 5 ms pauses give the reader at least ten seconds to open the FIFO.
    for (int attempt = 0; attempt < 2000 && !written; ++attempt) {
        written =
            Host::WriteFileAtomically(fifo, payload, &error, Host::ENonRegularFile::WriteThrough);
        if (!written) {
            ::usleep(5000);  // until the reader has opened its end
        }
    }
    // The reader appends to the received bytes without a lock, so they may be compared only after
    // the join.
    reader.join();
    EXPECT_TRUE(written) << error.toStdString();
    EXPECT_EQ(received, payload);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(AtomicWriteTest, FullDeviceWrittenThroughReportsTheCauseAndStaysADevice)
{
    QString error;
    EXPECT_FALSE(Host::WriteFileAtomically("/dev/full", "data", &error,
                                           Host::ENonRegularFile::WriteThrough));
    EXPECT_EQ(error, "No space left on device");
    // Without a mode argument a device is refused, even one that would accept the data.
    EXPECT_FALSE(Host::WriteFileAtomically("/dev/null", "data", &error));
    EXPECT_EQ(error, "not a regular file");
    EXPECT_TRUE(Host::WriteFileAtomically("/dev/null", "data", &error,
                                          Host::ENonRegularFile::WriteThrough));
    struct stat st {};
    ASSERT_EQ(::lstat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(AtomicWriteTest, StaleTemporariesOfAKilledSaveAreRemovedYoungOnesKept)
{
    // The time is set after the content is written, because writing would make the file young
    // again.
    const auto age = [this](const QString& name, int seconds) {
        ASSERT_TRUE(WriteFile(Path(name), "partial"));
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds),
                                     QFileDevice::FileModificationTime));
    };
    ASSERT_TRUE(WriteFile(Path("demo.tvp"), "[Option]\r\n"));
    age("demo.tvp.save-Ab12Cd", 3600);   // left by a save killed an hour ago
    age("demo.tvp.save-Xy34Zw", 0);      // a save in progress right now
    // The suffix here has seven characters and the next one five, while the removable name has
    // six.
    age("demo.tvp.save-notours", 3600);  // not a temporary's name
    age("demo.tvp.save-Q1w2E", 3600);
    age("other.tvp.save-Ab12Cd", 3600);
    // Only the hour-old file with a matching name and suffix counts; the one aged 0 is under the
    // limit of 60.
    EXPECT_EQ(Host::RemoveStaleSaveTemporaries(Path("demo.tvp"), 60), 1);
    QStringList left = Entries();
    // This sort is case-sensitive, so Q and X come before n, as the expected list has them.
    left.sort();
    EXPECT_EQ(left, (QStringList{"demo.tvp", "demo.tvp.save-Q1w2E", "demo.tvp.save-Xy34Zw",
                                 "demo.tvp.save-notours", "other.tvp.save-Ab12Cd"}));
}

}  // namespace
