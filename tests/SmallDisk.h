#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace KorvanTest {

// A real file system that fills up: a tmpfs of a few pages mounted on a temporary directory for
// the life of the object. Only root may mount; elsewhere Mounted() is false and the test falls
// back to injected short writes.
class CSmallDisk {
public:
    explicit CSmallDisk(int kibibytes = 64)
    {
        if (geteuid() != 0 || !m_dir.isValid()) {
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k,mode=0777";
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                            MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~CSmallDisk()
    {
        if (m_mounted) {
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
        }
    }
    CSmallDisk(const CSmallDisk&) = delete;
    CSmallDisk& operator=(const CSmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Fills the disk with one file until a write fails for want of room, then gives back `room`
    // bytes (whole pages on a tmpfs); true when the disk did fill up.
    bool Fill(off_t room = 0)
    {
        const int fd = ::open(QFile::encodeName(Path(".filler")).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            return false;
        }
        static const char block[512] = {};
        ssize_t n = 0;
        while ((n = ::write(fd, block, sizeof block)) > 0) {
        }
        const bool full = n < 0 && errno == ENOSPC;
        // A last byte or two may still fit in the final page: use them up.
        while (::write(fd, block, 1) == 1) {
        }
        const off_t size = ::lseek(fd, 0, SEEK_END);
        const bool freed = room <= 0 || (size >= room && ::ftruncate(fd, size - room) == 0);
        ::close(fd);
        return full && freed;
    }
    // Makes room again.
    void Empty() { QFile::remove(Path(".filler")); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

}  // namespace KorvanTest
