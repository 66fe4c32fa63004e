#include "host/AtomicFile.h"

#include <QFile>
#include <system_error>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFileInfo>
#endif

namespace Host {

#ifdef Q_OS_UNIX

// Both pointers must be valid: unlike in WriteFileAtomically, error is written without a null
// check.
ReadOutcome ReadRegularFile(const QString& path, QByteArray* bytes, QString* error)
{
    bytes->clear();
    const auto failed = [error](int err) {
        *error = QString::fromStdString(std::generic_category().message(err));
        return ReadOutcome::Failed;
    };
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR means a parent in the path is not a directory, as for "a.txt/b" where a.txt is a
        // file, so nothing can exist there.
        if (errno == ENOENT || errno == ENOTDIR) {
            return ReadOutcome::Missing;
        }
        return failed(errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first because close may overwrite errno.
        const int err = errno;
        ::close(fd);
        return failed(err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("not a regular file");
        return ReadOutcome::Failed;
    }
    // The size is only a capacity hint; the loop reads until end of file, even if the file grows
    // meanwhile.
    bytes->reserve(static_cast<qsizetype>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes->append(buffer, static_cast<qsizetype>(n));
        } else if (n == 0) {
            // An interrupted read (EINTR) matches no branch and is simply tried again.
            break;
        } else if (errno != EINTR) {
            const int err = errno;
            ::close(fd);
            // Drops the part already read, so a failure never hands back a truncated file.
            bytes->clear();
            return failed(err);
        }
    }
    ::close(fd);
    return ReadOutcome::Read;
}

#else

ReadOutcome ReadRegularFile(const QString& path, QByteArray* bytes, QString* error)
{
    bytes->clear();
    const QFileInfo info(path);
    if (!info.exists()) {
        return ReadOutcome::Missing;
    }
    if (!info.isFile()) {
        *error = QStringLiteral("not a regular file");
        return ReadOutcome::Failed;
    }
    QFile file(path);
    // A file removed since the exists check ends here as Failed, not Missing.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return ReadOutcome::Failed;
    }
    *bytes = file.readAll();
    return ReadOutcome::Read;
}

#endif

}  // namespace Host
