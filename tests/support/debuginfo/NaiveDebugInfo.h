#pragma once

// A straightforward implementation of the line-table rules: every query a scan in table order,
// the next-line rule a scan over all records per line record. It is the reference the indexed
// implementation is timed against (bench/) and checked against (tests/, fuzz/); test support
// only, never linked into a program.

#include "debuginfo/CdbRecord.h"
#include "debuginfo/LineEntry.h"

#include <QString>

#include <cstdint>
#include <vector>

class CNaiveDebugInfo {
public:
    CNaiveDebugInfo(const CdbTable& table, std::vector<uint8_t> image, int codeTop);

    int CodeByte(int64_t address) const;
    int CdbLineAt(uint32_t address, QString& file, int& exact) const;
    int64_t CdbFunctionEnd(const QString& name) const;
    int64_t CdbFunctionAt(uint32_t address, QString& name) const;
    int64_t CdbNextLineAddress(int index) const;

    void BuildLineTable();
    const std::vector<LineEntry>& Entries() const { return m_entries; }

    int FindLine(int address, QString& file, int& exact) const;
    int FindAddress(const QString& file, int line) const;
    int FindLineEnd(const QString& file, int line) const;
    int EntryIndexOf(int address) const;
    int LineStartOf(int address) const;
    int NextLineAddress(int index) const;

private:
    const CdbTable& m_table;
    std::vector<uint8_t> m_image;
    int m_codeTop;
    std::vector<LineEntry> m_entries;
};
