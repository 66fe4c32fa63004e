/*
 * Answers line, function and symbol queries over Keil items by plain scans, and builds an
 * instruction-level line table from them. BuildLineTable takes the line items in order, gets each
 * one's end from KeilNextLineAddress, walks the instructions between, and labels each address
 * through KeilLineAt and KeilFunctionAt. The table is returned rather than stored, so the queries
 * do not depend on it having been built.
 */
#include "support/debuginfo/NaiveKeil.h"

#include "debuginfo/OpcodeTable.h"

CNaiveKeil::CNaiveKeil(const KeilItemTable& items, std::vector<uint8_t> image, int codeTop)
    : m_items(items),
      m_image(std::move(image)),
      m_codeTop(codeTop)
{}

int CNaiveKeil::CodeByte(int address) const
{
    if (address < 0 || address > m_codeTop || static_cast<size_t>(address) >= m_image.size()) {
        return -1;
    }
    return m_image[static_cast<size_t>(address)];
}

int CNaiveKeil::KeilLineAt(int address, QString& file, int& exact) const
{
    exact = 0;
    int taken = 0;
    // Tells whether taken holds a real offset yet, since its starting value 0 is also a valid
    // offset.
    bool below = false;
    for (const KeilItem& item : m_items) {
        if (!item.IsLineItem()) {
            continue;
        }
        if (item.offset == address) {
            exact = 1;
        } else if (item.offset < address && (!below || item.offset > taken)) {
            taken = item.offset;
            below = true;
        }
    }
    if (exact == 1) {
        taken = address;
    }
    int result = 0;
    bool found = false;
    for (const KeilItem& item : m_items) {
        // Of several items at the chosen offset the highest line wins. If none matches, the result
        // is 0 and file is left as it was.
        if (item.IsLineItem() && item.offset == taken && (!found || item.line > result)) {
            result = item.line;
            file = item.file;
            found = true;
        }
    }
    return result;
}

int CNaiveKeil::KeilNextLineAddress(int item) const
{
    const int a = m_items[static_cast<size_t>(item)].offset;
    QString file;
    int exact = 0;
    KeilLineAt(a, file, exact);
    int best = -1;
    for (const KeilItem& any : m_items) {
        if (!any.IsLineItem()) {
            continue;
        }
        for (const KeilItem& first : m_items) {
            if (first.IsLineItem() && first.line == any.line && first.file == file) {
                if (first.offset > a && (best < 0 || first.offset < best)) {
                    best = first.offset;
                }
                // Only the first item of a line counts, whether or not its offset qualified; a
                // later repeat of the line must not be taken as a start.
                break;
            }
        }
    }
    if (best >= 0) {
        return best;
    }
    // No line starts further up, so the range runs over whole instructions to the end of the code.
    int address = a;
    while (address <= m_codeTop && CodeByte(address) >= 0) {
        address += InstructionLength(static_cast<uint8_t>(CodeByte(address)));
    }
    return address;
}

int CNaiveKeil::KeilFunctionAt(int address, QString& name) const
{
    QString scope;
    for (const KeilItem& item : m_items) {
        if (item.recordType == KeilItem::kScope && item.blockType == KeilItem::kProcedureBlock) {
            // Content items carry no name here, so the latest procedure scope before them supplies
            // it; item order therefore matters.
            scope = item.scopeName;
        } else if (item.recordType == KeilItem::kContent && item.contentOffset <= address &&
                   address <= item.contentOffset + item.recordLength - 4) {
            name = scope;
            return item.contentOffset;
        }
    }
    name.clear();
    return -1;
}

void CNaiveKeil::KeilProcedureOf(int item, QString& name) const
{
    name.clear();
    // Runs forward without stopping, so the last procedure scope at or before the item remains;
    // the name stays empty if there is none.
    for (int i = 0; i <= item && static_cast<size_t>(i) < m_items.size(); ++i) {
        const KeilItem& it = m_items[static_cast<size_t>(i)];
        if (it.recordType == KeilItem::kScope && it.blockType == KeilItem::kProcedureBlock) {
            name = it.scopeName;
        }
    }
}

int CNaiveKeil::KeilSymbolType(const QString& name) const
{
    for (const KeilItem& item : m_items) {
        if (item.IsSymbol() && item.defType == KeilItem::kPublicSymbols && item.name == name) {
            return item.typeIndex;
        }
    }
    return 0;
}

std::vector<LineEntry> CNaiveKeil::BuildLineTable() const
{
    std::vector<LineEntry> entries;
    // Items need not ascend in address, so the whole table is searched before each insertion; the
    // first item to reach an address keeps it.
    const auto inTable = [&](int address) {
        for (const LineEntry& e : entries) {
            if (e.address == address) {
                return true;
            }
        }
        return false;
    };
    for (size_t i = 0; i < m_items.size(); ++i) {
        const KeilItem& item = m_items[i];
        const int start = item.offset;
        if (!item.IsLineItem() || start < 0 || CodeByte(start) < 0) {
            continue;
        }
        int end = start + 1;
        if (CodeByte(start) != 0x22) {
            end = KeilNextLineAddress(static_cast<int>(i));
        }
        for (int address = start; address < end && CodeByte(address) >= 0;) {
            // Running into an address already entered ends this item's walk; the rest of its range
            // is not tried.
            if (inTable(address)) {
                break;
            }
            LineEntry e;
            e.sequence = static_cast<int32_t>(entries.size());
            e.sourceIndex = static_cast<int32_t>(i);
            e.address = address;
            e.line = KeilLineAt(address, e.filename, e.exact);
            e.lang = 1;
            e.next_address = end;
            // Measured from the start of the content record holding the address: 0x105 in a record
            // at 0x100 gives 5. The same call fills in functionName.
            e.functionOffset = address - KeilFunctionAt(address, e.functionName);
            entries.push_back(e);
            const int op = CodeByte(address);
            if (op == 0x22 || op == 0x32) {
                break;
            }
            address += InstructionLength(static_cast<uint8_t>(op));
        }
    }
    return entries;
}
