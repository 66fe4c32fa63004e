/*
 * Resolves a name to a size, area, address and kind, from the CDB records or a plugged-in source,
 * as the current style decides. In the CDB path a global needs two records, one for its type and
 * space and one for its address, while a local counts only if its function holds the program
 * counter. A miss is a default SymbolInfo, which LocateVariable turns into an empty optional.
 */
#include "debuginfo/CSymbolLookup.h"

#include "debuginfo/CCdbReader.h"
#include "settings/CompilerStyle.h"

namespace {

// Address-space letter of an S:G record: data ('E'), idata ('G'), xdata ('F'); 0 for any other.
int AreaOfSpace(char space)
{
    switch (space) {
    case 'E':
        return 1;
    case 'G':
        return 2;
    case 'F':
        return 3;
    default:
        return 0;
    }
}

// The reader keeps a local's owner as the function alone (SDCC 4.2 writes module.function).
bool ScopeIsFunction(const QString& scope, const QString& function)
{
    // Without the emptiness test, a record with an empty scope would match when no function is
    // known.
    return !function.isEmpty() && scope == function;
}

}  // namespace

CSymbolLookup::CSymbolLookup(const CCdbReader& cdb, ProgramCounter programCounter)
    : m_cdb(cdb),
      m_programCounter(std::move(programCounter)),
      m_style(kStyleNew)
{}

void CSymbolLookup::SetSource(int compilerStyle, const ISymbolSource* source)
{
    // The style is also the index into m_sources, so other values are ignored here, and LookUp
    // repeats the test before it indexes.
    if (compilerStyle == kStyleClassic || compilerStyle == kStyleKeil) {
        m_sources[static_cast<size_t>(compilerStyle)] = source;
    }
}

SymbolInfo CSymbolLookup::LookUp(const QString& name) const
{
    const int style = m_style.load();
    if (style == kStyleNew) {
        return LookUpCdb(name);
    }
    // Classic and KEIL: the stabs and OMF-51 readers plug their lookups in here.
    if (style == kStyleClassic || style == kStyleKeil) {
        const ISymbolSource* source = m_sources[static_cast<size_t>(style)];
        if (source != nullptr) {
            return source->LookUpSymbol(name, m_programCounter ? m_programCounter() : 0);
        }
    }
    return {};
}

std::optional<VariableLocation> CSymbolLookup::LocateVariable(const QString& name) const
{
    const SymbolInfo symbol = LookUp(name);
    if (!symbol.Found()) {
        return std::nullopt;
    }
    return VariableLocation{symbol.address, symbol.size, symbol.area};
}

SymbolInfo CSymbolLookup::LookUpCdb(const QString& name) const
{
    bool scopeKnown = false;
    QString function;
    for (const CdbRecord& r : m_cdb.Table()) {
        if (r.RecordType == 'S' && r.RecordSpec == 'G' && r.Name == name) {
            const int area = AreaOfSpace(r.address_space);
            // An unknown space ends the whole search, even if a matching local follows.
            if (area == 0) {
                return {};
            }
            // A global without an address record does not end the search; the scan goes on with
            // the next record.
            bool found = false;
            const uint32_t address = FirstGlobalAddress(name, found);
            if (found) {
                const bool array = r.dcl_type[0] == 'D' && r.dcl_type[1] == 'A';
                return {r.memory_size, area, static_cast<int>(address),
                        array ? SymbolInfo::kArray : SymbolInfo::kPlain};
            }
        } else if (r.RecordType == 'L' && r.RecordSpec == 'L' && r.LocalName == name) {
            // The function is searched for at the first matching local and then reused for the
            // rest of the scan.
            if (!scopeKnown) {
                function = FunctionAtProgramCounter();
                scopeKnown = true;
            }
            if (ScopeIsFunction(r.ScopeName, function)) {
                return {1, 1, static_cast<int>(r.Address), SymbolInfo::kPlain};
            }
        }
    }
    return {};
}

uint32_t CSymbolLookup::FirstGlobalAddress(const QString& name, bool& found) const
{
    for (const CdbRecord& r : m_cdb.Table()) {
        if (r.RecordType == 'L' && r.RecordSpec == 'G' && r.Name == name) {
            found = true;
            return r.Address;
        }
    }
    // The flag tells a miss from a real address 0.
    found = false;
    return 0;
}

QString CSymbolLookup::FunctionAtProgramCounter() const
{
    QString function;
    // -1 stands for no program counter; the name then stays empty and ScopeIsFunction rejects the
    // local.
    const int pc = m_programCounter ? m_programCounter() : -1;
    if (pc >= 0) {
        m_cdb.CdbFunctionAt(static_cast<uint32_t>(pc), function);
    }
    return function;
}
