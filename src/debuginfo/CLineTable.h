#pragma once

#include "debuginfo/LineEntry.h"
#include "link/ILineAddressLookup.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <unordered_map>
#include <vector>

// The code image of a debug session and its line table: one LineEntry per instruction that
// belongs to a source line, in the order built, with indexes kept up to date while building so
// that each query answers in constant or logarithmic time with the result a scan in table order
// would give. User-interface thread only.
class CLineTable : public ILineAddressLookup {
public:
    // The highest address the session's HEX file writes; CodeByte reads nothing above it.
    void SetCodeTop(int codeTop) { m_codeTop = codeTop; }
    int CodeTop() const { return m_codeTop; }
    // Replaces the code image (bytes 0 .. size - 1).
    void SetImage(std::vector<uint8_t> image);
    // 0..255, or -1 above the code top or outside the image.
    int CodeByte(int address) const;

    // Where the entries' file names are relative to (ends with the separator), when they are paths
    // relative to the project directory; empty when they are bare file names. A file given to
    // the lookups below as an absolute path is then found by its path relative to it, else by
    // its file name. Set before Finish.
    void SetSourceDirectory(const QString& directory) { m_sourceDirectory = directory; }

    // Building: Clear, then Append each entry (its sequence number is set here), then Finish.
    void Clear();
    void Append(LineEntry entry);
    void Finish();

    int EntryCount() const { return static_cast<int>(m_entries.size()); }
    const LineEntry& Entry(int index) const { return m_entries[index]; }

    // Line, file and exact flag of the first entry at the address; -1 when none.
    int FindLine(int address, QString& file, int& exact) const;
    int FindAddress(const QString& file, int line) const override;
    // next_address of the entry FindAddress finds; -1 when none.
    int FindLineEnd(const QString& file, int line) const;
    int EntryIndexOf(int address) const;
    int EntryAddress(int index) const;
    // Leave the output unchanged when the index is out of range.
    void EntryFile(int index, QString& file) const;
    void EntryFunction(int index, QString& name) const;
    int FunctionOffsetOf(int address) const;
    // Start address of the run of entries with the same line that holds the address; -1 when
    // no entry has the address.
    int LineStartOf(int address) const;
    // Address of the first later entry whose line differs from entry index's; -1 when none.
    int NextLineAddress(int index) const;
    // 1 for an ACALL, the address after an LCALL, or 0, for the first call of the line's code.
    int LineHasCall(const QString& file, int line) const;
    int LineHasOpcode(const QString& file, int line, int opcode) const;
    // Jump targets that leave the line holding the address, in code order; returns their count.
    int LineExits(int address, std::vector<int>& targets) const;

private:
    int FirstIndexOf(const QString& file, int line) const;
    int FileIdOf(const QString& file) const;

    int m_codeTop = 0;
    std::vector<uint8_t> m_image;
    std::vector<LineEntry> m_entries;

    std::vector<int32_t> m_firstAtAddress;  // address 0..0xFFFF -> first entry, or -1
    std::unordered_map<int32_t, int32_t> m_firstAtOtherAddress;  // any other address
    QString m_sourceDirectory;
    QHash<QString, int> m_fileIds;
    std::unordered_map<uint64_t, int32_t> m_firstAtLine;  // (file id, line) -> first entry
    std::vector<int32_t> m_lineStart;      // entry -> start of its line, -1 before any
    std::vector<int32_t> m_nextLineIndex;  // entry -> first later entry of another line
};
