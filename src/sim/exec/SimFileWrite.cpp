/*
 * Writes a complete text to a path so that readers of a regular file see either the old content or
 * the new. The text goes to a temporary name in the same directory, as rename cannot cross file
 * systems, while devices and pipes are written directly. Failures pass through errno into one
 * message.
 */
#include "exec/SimFileWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sim {

namespace {

bool WriteAll(int fd, const std::string& text)
{
    // A write may take just part of the text, so the loop goes on from what was accepted; an
    // interrupted call is repeated.
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool Fail(const std::string& path, std::string& error)
{
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
}

}  // namespace

bool WriteWholeFile(const std::string& path, const std::string& text, std::string& error)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            return Fail(path, error);
        }
        const bool written = WriteAll(fd, text);
        // close may change errno, which the message still needs.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return written || Fail(path, error);
    }
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return Fail(path, error);
    }
    // The mask can be read only by setting it, hence the second call to restore it. A mask of 022
    // gives mode 0644.
    const mode_t mask = ::umask(0);  // mkstemp makes 0600; the file gets the usual mode
    ::umask(mask);
    const bool written =
        WriteAll(fd, text) && ::fchmod(fd, 0666 & ~mask) == 0 && ::fsync(fd) == 0;
    const int saved = errno;
    // close comes first in the condition so that the descriptor is released on every path; the
    // rename happens only if all before it succeeded.
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        errno = written ? errno : saved;
        Fail(path, error);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace Sim
