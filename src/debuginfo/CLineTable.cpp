/*
 * Holds the code image and the table that links source lines to code addresses, and answers
 * queries in both directions. A build runs Clear, Append for each entry, then Finish; lookups by
 * address or by file and line use the indexes Append fills, while the step to the next line needs
 * the pass in Finish. The queries about calls, opcodes and jumps find a line's address range in
 * the table, then decode the image instruction by instruction, stopping where CodeByte reports no
 * code.
 */
#include "debuginfo/CLineTable.h"

#include "debuginfo/OpcodeTable.h"
#include "host/Paths.h"

#include <QDir>

namespace {

constexpr int kAddressSpace = 0x10000;

uint64_t LineKey(int fileId, int line)
{
    return (uint64_t(uint32_t(fileId)) << 32) | uint32_t(line);
}

int SignedByte(int value)
{
    return value >= 0x80 ? value - 0x100 : value;
}

}  // namespace

void CLineTable::SetImage(std::vector<uint8_t> image)
{
    m_image = std::move(image);
}

int CLineTable::CodeByte(int address) const
{
    // The code top and the image can disagree, because LoadDebugInfo sets the top first and keeps
    // the old image when the load fails, so an address must pass both limits.
    if (address < 0 || address > m_codeTop || static_cast<size_t>(address) >= m_image.size()) {
        return -1;
    }
    return m_image[static_cast<size_t>(address)];
}

// Only the address slots the old entries set are reset: a rebuild costs the size of the table,
// not of the address space.
void CLineTable::Clear()
{
    for (const LineEntry& entry : m_entries) {
        if (entry.address >= 0 && entry.address < kAddressSpace &&
            static_cast<size_t>(entry.address) < m_firstAtAddress.size()) {
            m_firstAtAddress[static_cast<size_t>(entry.address)] = -1;
        }
    }
    // The image, code top and source directory stay, so SetImage may come before Clear, as it does
    // in LoadDebugInfo.
    m_entries.clear();
    m_firstAtOtherAddress.clear();
    m_fileIds.clear();
    m_firstAtLine.clear();
    m_lineStart.clear();
    m_nextLineIndex.clear();
}

void CLineTable::Append(LineEntry entry)
{
    if (m_firstAtAddress.size() != kAddressSpace) {
        m_firstAtAddress.assign(kAddressSpace, -1);
    }
    const auto index = static_cast<int32_t>(m_entries.size());
    entry.sequence = index;

    if (entry.address >= 0 && entry.address < kAddressSpace) {
        // The first entry at an address wins; a later one stays in the table, but EntryIndexOf
        // does not find it.
        if (m_firstAtAddress[entry.address] < 0) {
            m_firstAtAddress[entry.address] = index;
        }
    } else {
        m_firstAtOtherAddress.try_emplace(entry.address, index);
    }

    auto id = m_fileIds.constFind(entry.filename);
    if (id == m_fileIds.constEnd()) {
        id = m_fileIds.insert(entry.filename, static_cast<int>(m_fileIds.size()));
    }
    const int fileId = *id;
    m_firstAtLine.try_emplace(LineKey(fileId, entry.line), index);

    // A new line starts wherever the line number changes (the line before the table counts as 0);
    // -1 while no start has been seen.
    const int previousLine = index == 0 ? 0 : m_entries.back().line;
    if (entry.line != previousLine) {
        m_lineStart.push_back(entry.address);
    } else {
        m_lineStart.push_back(index == 0 ? -1 : m_lineStart.back());
    }
    m_entries.push_back(std::move(entry));
}

void CLineTable::Finish()
{
    const int n = EntryCount();
    m_nextLineIndex.assign(static_cast<size_t>(n), -1);
    for (int i = n - 2; i >= 0; --i) {
        m_nextLineIndex[i] =
            m_entries[i + 1].line != m_entries[i].line ? i + 1 : m_nextLineIndex[i + 1];
    }
}

int CLineTable::EntryIndexOf(int address) const
{
    if (address >= 0 && address < kAddressSpace) {
        return static_cast<size_t>(address) < m_firstAtAddress.size() ? m_firstAtAddress[address]
                                                                      : -1;
    }
    const auto it = m_firstAtOtherAddress.find(address);
    return it == m_firstAtOtherAddress.end() ? -1 : it->second;
}

int CLineTable::FindLine(int address, QString& file, int& exact) const
{
    const int index = EntryIndexOf(address);
    if (index < 0) {
        return -1;
    }
    const LineEntry& e = m_entries[index];
    file = e.filename;
    exact = e.exact;
    return e.line;
}

// The file as the entries name it, spelled exactly: a path relative to the source directory
// when there is one, else the file as given or its file name.
int CLineTable::FileIdOf(const QString& file) const
{
    auto find = [this](const QString& key) {
        const auto id = m_fileIds.constFind(key);
        return id == m_fileIds.constEnd() ? -1 : *id;
    };
    const QString hostPath = Host::ToHostPath(file);
    if (m_sourceDirectory.isEmpty()) {
        const int id = find(file);
        return id >= 0 ? id : find(Host::FileNameOf(file));
    }
    // With the source directory /p/, the absolute path /p/x/../a.c is looked up as a.c; a relative
    // name is looked up unchanged.
    return find(QDir::isAbsolutePath(hostPath)
                    ? QDir(m_sourceDirectory).relativeFilePath(QDir::cleanPath(hostPath))
                    : file);
}

int CLineTable::FirstIndexOf(const QString& file, int line) const
{
    const int id = FileIdOf(file);
    if (id < 0) {
        return -1;
    }
    const auto it = m_firstAtLine.find(LineKey(id, line));
    return it == m_firstAtLine.end() ? -1 : it->second;
}

int CLineTable::FindAddress(const QString& file, int line) const
{
    const int index = FirstIndexOf(file, line);
    return index < 0 ? -1 : m_entries[index].address;
}

int CLineTable::FindLineEnd(const QString& file, int line) const
{
    const int index = FirstIndexOf(file, line);
    return index < 0 ? -1 : m_entries[index].next_address;
}

int CLineTable::EntryAddress(int index) const
{
    return index >= 0 && index < EntryCount() ? m_entries[index].address : -1;
}

void CLineTable::EntryFile(int index, QString& file) const
{
    if (index >= 0 && index < EntryCount()) {
        file = m_entries[index].filename;
    }
}

void CLineTable::EntryFunction(int index, QString& name) const
{
    if (index >= 0 && index < EntryCount()) {
        name = m_entries[index].functionName;
    }
}

int CLineTable::FunctionOffsetOf(int address) const
{
    const int index = EntryIndexOf(address);
    return index < 0 ? -1 : m_entries[index].functionOffset;
}

int CLineTable::LineStartOf(int address) const
{
    const int index = EntryIndexOf(address);
    if (index < 0) {
        return -1;
    }
    return m_lineStart[index] == -1 ? address : m_lineStart[index];
}

int CLineTable::NextLineAddress(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_nextLineIndex.size()) {
        return -1;
    }
    const int next = m_nextLineIndex[index];
    return next < 0 ? -1 : m_entries[next].address;
}

int CLineTable::LineHasCall(const QString& file, int line) const
{
    const int end = FindLineEnd(file, line);
    // An unknown line gives -1 for both ends, so the loop does not run and the result is 0. An
    // LCALL gives at least 3, which cannot be mistaken for the 1 of an ACALL.
    for (int c = FindAddress(file, line); c < end;) {
        const int op = CodeByte(c);
        if (op < 0) {
            break;
        }
        if (Opcode::IsAcall(op)) {
            return 1;
        }
        if (op == Opcode::kLcall) {
            return c + 3;
        }
        c += InstructionLength(static_cast<uint8_t>(op));
    }
    return 0;
}

int CLineTable::LineHasOpcode(const QString& file, int line, int opcode) const
{
    const int end = FindLineEnd(file, line);
    for (int c = FindAddress(file, line); c < end;) {
        const int op = CodeByte(c);
        if (op < 0) {
            break;
        }
        // Stepping by instruction length compares opcodes only: in the bytes 74 22 22 the first 22
        // is the operand of 74 and is skipped, the second matches 0x22.
        if (op == opcode) {
            return 1;
        }
        c += InstructionLength(static_cast<uint8_t>(op));
    }
    return 0;
}

int CLineTable::LineExits(int address, std::vector<int>& targets) const
{
    targets.clear();
    const int a = LineStartOf(address);
    if (a < 0) {
        return 0;
    }
    int b = NextLineAddress(EntryIndexOf(a));
    // Without a later line, or with one at a lower address, only the instruction at the line's
    // start is examined.
    if (b < a) {
        b = a + 1;
    }
    for (int c = a; c < b;) {
        const int op = CodeByte(c);
        if (op < 0) {
            break;
        }
        const int length = InstructionLength(static_cast<uint8_t>(op));
        const int second = length > 1 ? CodeByte(c + 1) : 0;
        const int third = length > 2 ? CodeByte(c + 2) : 0;
        if (second < 0 || third < 0) {
            break;  // the instruction runs past the code
        }
        // Targets wrap around the 16-bit code space as the program counter does.
        int target = -1;
        if (Opcode::IsAjmp(op)) {
            // AJMP keeps the upper five bits of the following address and takes eleven from the
            // instruction: E1 23 at 0x1000 goes to 0x1723.
            targets.push_back(((c + 2) & 0xF800) | ((op >> 5) << 8) | second);
        } else if (op == Opcode::kLjmp) {
            target = second * 256 + third;
        } else if (op == 0x10 || op == 0x20 || op == 0x30 || (op >= 0xB4 && op <= 0xBF) ||
                   op == 0xD5) {
            // Bit jumps, CJNE and DJNZ on a direct address have three bytes with the offset last,
            // counted from the next instruction.
            target = (c + 3 + SignedByte(third)) & 0xFFFF;
        } else if ((op >= 0xD8 && op <= 0xDF) || op == 0x40 || op == 0x50 || op == 0x60 ||
                   op == 0x70 || op == Opcode::kSjmp) {
            // Two-byte relative jumps: 80 FE at 0x0100 gives 0x0100 + 2 - 2, a jump to itself.
            target = (c + 2 + SignedByte(second)) & 0xFFFF;
        }
        // The test is strict at a, so a jump back to the line's first instruction counts as an
        // exit.
        if (target >= 0 && !(a < target && target < b)) {
            targets.push_back(target);
        }
        c += length;
    }
    return static_cast<int>(targets.size());
}
