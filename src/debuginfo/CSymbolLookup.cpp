/*
 * Answers what a name refers to in target memory, choosing the reader by compiler style. LookUp
 * sends the New style to the CDB records and the other two to a source plugged in beforehand.
 * LocateVariable builds on LookUp and drops the kind.
 */
#include "debuginfo/CSymbolLookup.h"

#include "debuginfo/CCdbReader.h"
#include "settings/CompilerStyle.h"


CSymbolLookup::CSymbolLookup(const CCdbReader& cdb, ProgramCounter programCounter)
    : m_cdb(cdb),
      m_programCounter(std::move(programCounter)),
      m_style(kStyleNew)
{}

void CSymbolLookup::SetSource(int compilerStyle, const ISymbolSource* source)
{
    // Other style values are ignored, which also keeps the array index in range.
    if (compilerStyle == kStyleClassic || compilerStyle == kStyleKeil) {
        m_sources[static_cast<size_t>(compilerStyle)] = source;
    }
}

SymbolInfo CSymbolLookup::LookUp(const QString& name) const
{
    // Loaded once, so that the whole lookup follows one style even if the setting changes
    // meanwhile.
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

// The old-style answer of a typed place: arrays are kind 0x22, every other found name 0x05.
SymbolInfo CSymbolLookup::LookUpCdb(const QString& name) const
{
    const auto place = ResolveCdb(name);
    if (!place) {
        return {};
    }
    const auto where = LocationOf(*place);
    if (!where) {
        return {};
    }
    // Structures and pointers are reported as kPlain here; only arrays are told apart.
    return {where->size, where->area, where->address,
            place->type.kind == ValueType::Kind::Array ? SymbolInfo::kArray : SymbolInfo::kPlain};
}

uint32_t CSymbolLookup::FirstGlobalAddress(const QString& name, bool& found) const
{
    for (const CdbRecord& r : m_cdb.Table()) {
        // The first match in table order wins. `found` is needed because 0 is also a valid
        // address.
        if (r.RecordType == 'L' && r.RecordSpec == 'G' && r.Name == name) {
            found = true;
            return r.Address;
        }
    }
    found = false;
    return 0;
}

QString CSymbolLookup::FunctionAtProgramCounter() const
{
    QString function;
    // Without a provider the counter is -1, which skips the search and returns an empty name.
    const int pc = m_programCounter ? m_programCounter() : -1;
    if (pc >= 0) {
        m_cdb.CdbFunctionAt(static_cast<uint32_t>(pc), function);
    }
    return function;
}
