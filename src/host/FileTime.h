#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace Host {

// The last-modification time of a file in nanoseconds since the epoch, at the full resolution
// the file system keeps (a build that compares a source with its object within one second must
// not see them as equal); nothing when the file does not exist.
std::optional<std::int64_t> FileModificationTime(const QString& path);

}  // namespace Host
