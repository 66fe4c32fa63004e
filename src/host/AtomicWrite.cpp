// Saves that either complete or leave the old file: see WriteFileAtomically in AtomicFile.h.
#include "host/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <mutex>
#include <system_error>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace Host {

namespace {

const QString kTemporaryMark = QStringLiteral(".save-");
constexpr int kTemporaryRandomLength = 6;

std::mutex g_faultMutex;
std::function<qint64(const QString&)> g_fault;

qint64 InjectedFullDiskAt(const QString& path)
{
    std::lock_guard lock(g_faultMutex);
    return g_fault ? g_fault(path) : -1;
}

bool Fail(QString* error, const QString& text)
{
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

bool IsTemporarySuffix(QStringView suffix)
{
    return suffix.size() == kTemporaryRandomLength &&
           std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
               return c.isDigit() || (c.toLatin1() >= 'a' && c.toLatin1() <= 'z') ||
                      (c.toLatin1() >= 'A' && c.toLatin1() <= 'Z');
           });
}

}  // namespace

void SetAtomicWriteFaultForTesting(std::function<qint64(const QString& path)> fault)
{
    std::lock_guard lock(g_faultMutex);
    g_fault = std::move(fault);
}

int RemoveStaleSaveTemporaries(const QString& path, int minAgeSeconds)
{
    const QFileInfo info(path);
    const QString prefix = info.fileName() + kTemporaryMark;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int removed = 0;
    const QFileInfoList entries = info.absoluteDir().entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Compared as text, not as a wildcard: a workspace name may hold '[' or '*'.
        if (!name.startsWith(prefix) || !IsTemporarySuffix(QStringView(name).mid(prefix.size())) ||
            entry.isSymLink() || !entry.isFile()) {
            continue;
        }
        if (entry.lastModified().toUTC().secsTo(now) >= minAgeSeconds &&
            QFile::remove(entry.absoluteFilePath())) {
            ++removed;
        }
    }
    return removed;
}

#ifdef Q_OS_UNIX

namespace {

QString ErrnoText(int err)
{
    return QString::fromStdString(std::generic_category().message(err));
}

// Writes every byte, going on after short writes and interruptions; 0 or the errno that stopped
// it. fullAt >= 0 stands for a disk with room for that many bytes (the test hook).
int WriteAll(int fd, const QByteArray& bytes, qint64 fullAt)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        qint64 chunk = bytes.size() - done;
        if (fullAt >= 0) {
            if (done >= fullAt) {
                return ENOSPC;
            }
            chunk = std::min(chunk, fullAt - done);
        }
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(chunk));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return EIO;
        }
        done += n;
    }
    return fullAt >= 0 ? ENOSPC : 0;  // the hook always fails: here as a delayed write would
}

// A FIFO or device the user named gets the bytes itself; it is never replaced by a file.
bool WriteThrough(const QByteArray& target, const QString& path, const QByteArray& bytes,
                  QString* error)
{
    // Without a reader a FIFO would block the open for ever: O_NONBLOCK makes it ENXIO instead.
    const int fd = ::open(target.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return Fail(error,
                    errno == ENXIO ? QStringLiteral("no program reads from it") : ErrnoText(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Fail(error, QStringLiteral("the file changed during the save"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    int err = WriteAll(fd, bytes, InjectedFullDiskAt(path));
    // Pipes and character devices cannot be synced: EINVAL there is no failure.
    if (err == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        err = errno;
    }
    if (::close(fd) != 0 && err == 0) {
        err = errno;
    }
    return err == 0 || Fail(error, ErrnoText(err));
}

int CreateTemporary(const QByteArray& target, QByteArray* temporary)
{
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = target + kTemporaryMark.toLatin1();
        for (int i = 0; i < kTemporaryRandomLength; ++i) {
            name += kAlphabet[QRandomGenerator::global()->bounded(int(sizeof kAlphabet) - 1)];
        }
        // 0666 so that a new file gets the user's umask, as any file the user makes.
        const int fd =
            ::open(name.constData(),
                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
        const int err = errno;
        if (fd >= 0 || err != EEXIST) {
            *temporary = name;
            errno = err;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

void SyncDirectoryOf(const QByteArray& target)
{
    const int slash = target.lastIndexOf('/');
    const QByteArray directory = slash < 0 ? QByteArray(".") : target.left(std::max(slash, 1));
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // the rename is done; a failure here cannot be undone, so it is not one
        ::close(fd);
    }
}

}  // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                         ENonRegularFile nonRegular)
{
    const QByteArray given = QFile::encodeName(path);
    QByteArray target = given;
    if (char* resolved = ::realpath(given.constData(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    struct stat st {};
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (!exists && errno != ENOENT) {
        return Fail(error, ErrnoText(errno));
    }
    if (exists && S_ISDIR(st.st_mode)) {
        return Fail(error, QStringLiteral("is a directory"));
    }
    if (exists && !S_ISREG(st.st_mode)) {
        const bool throughable = S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
        if (nonRegular == ENonRegularFile::WriteThrough && throughable) {
            return WriteThrough(target, path, bytes, error);
        }
        return Fail(error, QStringLiteral("not a regular file"));
    }
    QByteArray temporary;
    const int fd = CreateTemporary(target, &temporary);
    if (fd < 0) {
        return Fail(error, ErrnoText(errno));
    }
    if (exists) {
        // The new file keeps what the old one had (best effort: only the owner or root may).
        ::fchmod(fd, st.st_mode & 07777);
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(fd, st.st_uid, st.st_gid);
        }
    }
    int err = WriteAll(fd, bytes, InjectedFullDiskAt(path));
    if (err == 0 && ::fsync(fd) != 0) {
        err = errno;
    }
    if (::close(fd) != 0 && err == 0) {
        err = errno;
    }
    if (err == 0 && ::rename(temporary.constData(), target.constData()) != 0) {
        err = errno;
    }
    if (err != 0) {
        ::unlink(temporary.constData());
        return Fail(error, ErrnoText(err));
    }
    SyncDirectoryOf(target);
    return true;
}

#else

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                         ENonRegularFile nonRegular)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        return Fail(error, info.isDir() ? QStringLiteral("is a directory")
                                        : QStringLiteral("not a regular file"));
    }
    Q_UNUSED(nonRegular);
    QSaveFile file(path);
    // Unbuffered: every write reaches the file system and its result is the real one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return Fail(error, file.errorString());
    }
    const qint64 fullAt = InjectedFullDiskAt(path);
    const QByteArray written = fullAt >= 0 ? bytes.left(fullAt) : bytes;
    if (file.write(written) != written.size() || fullAt >= 0) {
        const QString text =
            fullAt >= 0 ? QStringLiteral("No space left on device") : file.errorString();
        file.cancelWriting();
        file.commit();
        return Fail(error, text);
    }
    return file.commit() || Fail(error, file.errorString());
}

#endif

}  // namespace Host
