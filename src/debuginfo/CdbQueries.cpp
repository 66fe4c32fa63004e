/*
 * Loads a .cdb file into the record table and answers address, function, symbol and type queries
 * from it. CdbLoad reads the text and CdbParse rebuilds m_table and m_index together, because the
 * index holds record numbers into that table. The queries then binary-search the sorted vectors or
 * look up a name in a hash, and follow the record number found. A failed query returns -1 where it
 * yields an address and 0 elsewhere.
 */
#include "debuginfo/CCdbReader.h"
#include "debuginfo/CdbSourceNames.h"
#include "debuginfo/CdbTokenizer.h"

#include "seam/IUserInterface.h"

#include <QFile>

#include <algorithm>

CCdbReader::CCdbReader(IUserInterface& ui) : m_ui(ui)
{}

// Returns 1, or -1 after telling the user. When the file can't be opened, the table and index of
// an earlier load stay in place, since only CdbParse clears them.
int CCdbReader::CdbLoad(const DebugProject& project)
{
    QFile file(project.CdbPath());
    if (!file.open(QIODevice::ReadOnly)) {
        m_ui.MessageBox(QStringLiteral("cannot read cdb file."));
        return -1;
    }
    const QByteArray text = file.readAll();
    const CCdbSourceNames names = SourceNamesOf(project);
    // The parser works on views into text and a pointer to names, so both must live until it
    // returns. The records keep their own QString copies.
    CdbParse(std::string_view(text.constData(), static_cast<size_t>(text.size())), project.sources,
             &names);
    return 1;
}

CCdbSourceNames CCdbReader::SourceNamesOf(const DebugProject& project)
{
    return CCdbSourceNames(project.directory, project.sources);
}

// The 64-bit result keeps -1 apart from the address 0xFFFFFFFF.
int64_t CCdbReader::CdbRecordAddress(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_table.size()) {
        return -1;
    }
    return m_table[index].Address;
}

int CCdbReader::CdbLineAt(uint32_t address, QString& file, int& exact) const
{
    const auto& lines = m_index.m_lineByAddress;
    auto it =
        std::lower_bound(lines.begin(), lines.end(), address,
                         [](const CCdbIndex::AddressLine& a, uint32_t v) { return a.address < v; });
    if (it != lines.end() && it->address == address) {
        exact = 1;
    } else {
        exact = 0;
        if (it == lines.begin()) {
            // No line record below: the key address is 0, which then holds no line record.
            return 0;
        }
        // lower_bound stopped at the first entry above the address, or at the end, so the one
        // before it is the closest below.
        --it;
    }
    file = m_table[it->record].Name;
    return it->line;
}

// Testing RecordSpec alone is enough, because the parser gives 'C' only to C line records. Other
// records and an index out of range give 2.
int CCdbReader::CdbLanguageOf(int index) const
{
    if (index >= 0 && static_cast<size_t>(index) < m_table.size() &&
        m_table[index].RecordSpec == 'C') {
        return 1;
    }
    return 2;
}

// Global functions take precedence over static ones of the same name.
int64_t CCdbReader::CdbFunctionEnd(const QString& name) const
{
    const auto it = m_index.m_functionEnd.constFind(name);
    if (it != m_index.m_functionEnd.constEnd()) {
        return int64_t(*it);
    }
    // A static function: the first L:XF of that name in the file (the same answer on every run,
    // whichever module holds it).
    const auto staticEnd = m_index.m_staticEndByName.constFind(name);
    if (staticEnd != m_index.m_staticEndByName.constEnd()) {
        return int64_t(*staticEnd);
    }
    return -1;
}

// The last segment that starts at or below the address decides. With segments 0x100 (record 5) and
// 0x140 (record -1), address 0x120 gives record 5, while 0x140 falls in a gap, clears name and
// returns -1.
int64_t CCdbReader::CdbFunctionAt(uint32_t address, QString& name) const
{
    const auto& segments = m_index.m_functionSegments;
    auto it = std::upper_bound(
        segments.begin(), segments.end(), uint64_t(address),
        [](uint64_t v, const CCdbIndex::FunctionSegment& s) { return v < s.start; });
    if (it == segments.begin() || std::prev(it)->record < 0) {
        name.clear();
        return -1;
    }
    const CdbRecord& r = m_table[std::prev(it)->record];
    name = r.Name;
    return r.Address;
}

// The pointer goes into m_table and is valid only until the next parse. The index covers S:G
// records, so the type queries built on this don't see locals or file statics.
const CdbRecord* CCdbReader::FirstSymbol(const QString& name) const
{
    const auto it = m_index.m_symbolByName.constFind(name);
    return it == m_index.m_symbolByName.constEnd() ? nullptr : &m_table[*it];
}

namespace {

bool TypeIs(const char (&type)[4], const char* two)
{
    return type[0] == two[0] && type[1] == two[1];
}

}  // namespace

int CCdbReader::CdbIsStruct(const QString& name) const
{
    const CdbRecord* r = FirstSymbol(name);
    return r != nullptr && TypeIs(r->dcl_type, "ST") ? 1 : 0;
}

// Only the DG declarator counts: "DG,STrec" gives 1, while a chain that starts with another
// pointer declarator gives 0.
int CCdbReader::CdbIsPointerToStruct(const QString& name) const
{
    const CdbRecord* r = FirstSymbol(name);
    return r != nullptr && TypeIs(r->dcl_type, "DG") && TypeIs(r->target_type, "ST") ? 1 : 0;
}

int CCdbReader::CdbIsArray(const QString& name) const
{
    const CdbRecord* r = FirstSymbol(name);
    return r != nullptr && TypeIs(r->dcl_type, "DA") ? 1 : 0;
}

// For "DA8d,SI" text becomes "SI". The parser copies at most two letters into the zeroed four-byte
// array, so it is always terminated.
int CCdbReader::CdbArrayElementType(const QString& name, QString& text) const
{
    const CdbRecord* r = FirstSymbol(name);
    if (r == nullptr || !TypeIs(r->dcl_type, "DA")) {
        return 0;
    }
    text = QString::fromLatin1(r->target_type);
    return 1;
}

// Returns 1 for any symbol found, so text may come back empty when its type names no struct.
int CCdbReader::CdbStructNameOf(const QString& name, QString& text) const
{
    const CdbRecord* r = FirstSymbol(name);
    if (r == nullptr) {
        return 0;
    }
    text = r->StructName;
    return 1;
}

// Ignores the owning function: a local of that name in any function gives 1.
int CCdbReader::CdbIsLocal(const QString& name) const
{
    return m_index.m_locals.contains(name) ? 1 : 0;
}

// A member list is a run of ({<offset>}S:S$<name>$<level>$<block>({<size>}<type>:<sign>),<tail>).
int CCdbReader::CdbFindMember(const QString& tag, const QString& member, int& offset,
                              QString& type) const
{
    const auto found = m_index.m_typeByTag.constFind(tag);
    if (found == m_index.m_typeByTag.constEnd()) {
        return 0;
    }
    static constexpr CDelimiterSet kField("(){}:$");
    static constexpr CDelimiterSet kParen("()");
    static constexpr CDelimiterSet kOffset("{}()");

    const QByteArray list = m_table[*found].ListStr.toUtf8();
    const QByteArray wanted = member.toUtf8();
    CCdbTokenizer tokens(std::string_view(list.constData(), static_cast<size_t>(list.size())));
    // For "({2}S:S$b$0$0({1}SC:U),Z,0,0)" the tokens are 2, S, S, b, "0$0", "{1}SC:U" and
    // ",Z,0,0". Next skips runs of delimiters, so an empty field would shift all that follow; the
    // order of calls and their delimiter sets must match the layout.
    std::string_view token = tokens.Next(kField);
    while (!token.empty()) {
        const int memberOffset = static_cast<int32_t>(ParseCdbNumber(token, 10));
        tokens.Next(kField);  // S
        tokens.Next(kField);  // S
        const std::string_view name = tokens.Next(kField);
        tokens.Next(kParen);  // level and block
        const std::string_view typeText = tokens.Next(kParen);
        tokens.Next(kParen);  // address space and stack tail
        // A truncated list ends here, before offset or type is written.
        if (name.empty()) {
            return 0;
        }
        if (name == std::string_view(wanted.constData(), static_cast<size_t>(wanted.size()))) {
            // The type lies between the size's closing brace and the colon before the sign:
            // "{1}SC:U" gives "SC".
            size_t from = typeText.find('}');
            from = from == std::string_view::npos ? 0 : from + 1;
            size_t to = typeText.find(':', from);
            to = to == std::string_view::npos ? typeText.size() : to;
            offset = memberOffset;
            type = QString::fromUtf8(typeText.data() + from, static_cast<qsizetype>(to - from));
            return 1;
        }
        token = tokens.Next(kOffset);
    }
    return 0;
}

int64_t CCdbReader::CdbNextLineRecordAddress(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_index.m_fileOfRecord.size() ||
        m_index.m_fileOfRecord[index] < 0) {
        return -1;
    }
    const CCdbIndex::FileLines& lines = m_index.m_fileLines[m_index.m_fileOfRecord[index]];
    const uint32_t address = m_table[index].Address;
    // The result is used without an end test, so byAddress must hold the address of every record
    // that m_fileOfRecord assigns to this file.
    const auto at =
        std::lower_bound(lines.byAddress.begin(), lines.byAddress.end(), address,
                         [](const CCdbIndex::AddressLine& a, uint32_t v) { return a.address < v; });
    const auto next =
        std::upper_bound(lines.byLine.begin(), lines.byLine.end(), at->line,
                         [](int32_t v, const CCdbIndex::LineAddress& l) { return v < l.line; });
    return next == lines.byLine.end() ? -1 : int64_t(next->address);
}
