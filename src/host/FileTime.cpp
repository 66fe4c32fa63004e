/*
 * Asks stat for a path's modification time and folds seconds and nanoseconds into one 64-bit
 * count: 2 s and 5 ns give 2000000005.
 */
#include "host/FileTime.h"

#include <QFile>

#include <sys/stat.h>

namespace Host {

std::optional<std::int64_t> FileModificationTime(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

}  // namespace Host
