#include "host/CInputFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Host {

bool CInputFile::Open(const QString& path)
{
    Close();
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat info{};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = S_ISREG(info.st_mode) ? std::int64_t(info.st_size) : 0;
    return true;
}

void CInputFile::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_size = 0;
}

std::int64_t CInputFile::Read(char* to, std::size_t n)
{
    for (;;) {
        const ssize_t got = ::read(m_fd, to, n);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

}  // namespace Host
