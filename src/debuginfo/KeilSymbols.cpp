// The KEIL style's symbol lookup.
#include "debuginfo/CKeilReader.h"

namespace {

// Memory area of a symbol's segment type: XDATA, DATA, IDATA and the two other spaces.
int AreaOfSegment(int segmentType)
{
    // The numbers are remapped, not passed through: 1 gives 3, 2 gives 1, 3 gives 2, while 4 and 5
    // stay as they are. 0 means no area, and LookUpSymbol then reports nothing found.
    switch (segmentType) {
    case 1:
        return 3;
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
    case 5:
        return segmentType;
    default:
        return 0;
    }
}

}  // namespace

// The first item that matches the name and is in scope decides the answer. If its area or type
// cannot be used, the lookup ends there instead of trying a later item of the same name.
SymbolInfo CKeilReader::LookUpSymbol(const QString& name, int programCounter) const
{
    bool functionKnown = false;
    QString function;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const KeilItem& item = m_items[i];
        if (!item.IsSymbol() || item.name != name) {
            continue;
        }
        const bool local = item.defType == KeilItem::kLocalSymbols;
        if (local) {
            // The function at the program counter is looked up once per call, and only when a
            // local of this name turns up.
            if (!functionKnown) {
                KeilFunctionAt(programCounter, function);
                functionKnown = true;
            }
            QString procedure;
            KeilProcedureOf(static_cast<int>(i), procedure);
            // An empty function name must not match an equally empty procedure name, hence the
            // separate test.
            if (function.isEmpty() || procedure != function) {
                continue;
            }
        }
        const int area = AreaOfSegment(item.segmentType);
        if (area == 0) {
            return {};
        }
        const int size = KeilBasicSize(item.typeIndex);
        if (size > 0) {
            return {size, area, item.offset, SymbolInfo::kPlainTyped};
        }
        // Locals are found only with a basic type. A type index below kFirstTypeEntry is refused
        // before its tag is asked for.
        if (local || item.typeIndex < KeilItem::kFirstTypeEntry) {
            return {};
        }
        switch (KeilTypeTag(item.typeIndex)) {
        case KeilItem::kArray:
            return {KeilTypeSize(item.typeIndex), 1, item.offset, SymbolInfo::kArray};
        case KeilItem::kStructure:
            return {2, area, item.offset, SymbolInfo::kStruct};
        case KeilItem::kPointer:
            return {KeilTypeSize(item.typeIndex), area, item.offset, SymbolInfo::kPointer};
        default:
            return {};
        }
    }
    return {};
}
