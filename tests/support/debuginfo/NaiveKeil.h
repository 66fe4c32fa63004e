#pragma once

// The KEIL reader's queries and line-table builder written as plain scans of the item table,
// rule by rule: the reference the reader's indexed answers are checked against (tests/, fuzz/).
// Test support only.

#include "debuginfo/KeilItem.h"
#include "debuginfo/LineEntry.h"

#include <QString>

#include <cstdint>
#include <vector>

class CNaiveKeil {
public:
    CNaiveKeil(const KeilItemTable& items, std::vector<uint8_t> image, int codeTop);

    int CodeByte(int address) const;
    int KeilLineAt(int address, QString& file, int& exact) const;
    int KeilNextLineAddress(int item) const;
    int KeilFunctionAt(int address, QString& name) const;
    void KeilProcedureOf(int item, QString& name) const;
    int KeilSymbolType(const QString& name) const;
    std::vector<LineEntry> BuildLineTable() const;

private:
    const KeilItemTable& m_items;
    std::vector<uint8_t> m_image;
    int m_codeTop;
};
