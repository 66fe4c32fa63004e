#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace Host {

// A file opened for reading with one system call for its metadata: the size is taken when it is
// opened (the same call that refuses a folder), so a search over many files asks the file
// system once per file. Reads go straight to the descriptor, without a buffer of their own.
class CInputFile {
public:
    CInputFile() = default;
    CInputFile(const CInputFile&) = delete;
    CInputFile& operator=(const CInputFile&) = delete;
    ~CInputFile() { Close(); }

    // False when the path cannot be opened or is a folder.
    bool Open(const QString& path);
    void Close();
    // The size when opened; 0 for files that tell none (some special files).
    std::int64_t Size() const { return m_size; }
    // Up to n bytes; 0 at the end, -1 on an error.
    std::int64_t Read(char* to, std::size_t n);

private:
    int m_fd = -1;
    std::int64_t m_size = 0;
};

}  // namespace Host
