#include "debuginfo/ElfStabsFile.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

constexpr uint64_t kHeaderSize = 52;
constexpr uint64_t kSectionHeaderSize = 40;
constexpr uint64_t kStabSize = 12;
constexpr uint64_t kSymbolSize = 16;
constexpr uint32_t kTypeStringTable = 3;

// Big-endian fields of a byte range; the caller checks that the field lies inside.
uint32_t U16(std::span<const uint8_t> bytes, uint64_t at)
{
    return (uint32_t{bytes[at]} << 8) | bytes[at + 1];
}

uint32_t U32(std::span<const uint8_t> bytes, uint64_t at)
{
    return (U16(bytes, at) << 16) | U16(bytes, at + 2);
}

bool Holds(std::span<const uint8_t> bytes, uint64_t at, uint64_t size)
{
    return at <= bytes.size() && size <= bytes.size() - at;
}

struct SectionHeader {
    uint32_t name = 0;
    uint32_t type = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
};

std::vector<SectionHeader> ReadSectionHeaders(std::span<const uint8_t> file)
{
    std::vector<SectionHeader> headers;
    if (!Holds(file, 0, kHeaderSize)) {
        return headers;
    }
    const uint64_t table = U32(file, 32);
    const uint32_t count = U16(file, 48);
    for (uint32_t k = 0; k < count; ++k) {
        const uint64_t at = table + k * kSectionHeaderSize;
        if (!Holds(file, at, kSectionHeaderSize)) {
            break;
        }
        headers.push_back(
            {U32(file, at), U32(file, at + 4), U32(file, at + 16), U32(file, at + 20)});
    }
    return headers;
}

// A section's contents, cut to the end of the file.
std::span<const uint8_t> Contents(std::span<const uint8_t> file, const SectionHeader& header)
{
    if (header.offset >= file.size()) {
        return {};
    }
    const uint64_t size = std::min<uint64_t>(header.size, file.size() - header.offset);
    return file.subspan(header.offset, static_cast<size_t>(size));
}

// The string at an offset of a string section: up to its NUL or the section's end, and at most
// `limit` bytes.
std::string_view StringAt(std::span<const uint8_t> section, uint64_t at, size_t limit)
{
    if (at >= section.size()) {
        return {};
    }
    const auto* begin = reinterpret_cast<const char*>(section.data()) + at;
    const auto* end = begin + std::min<uint64_t>(section.size() - at, limit);
    return {begin, static_cast<size_t>(std::find(begin, end, '\0') - begin)};
}

QString CutString(std::span<const uint8_t> section, uint64_t at)
{
    const std::string_view text = StringAt(section, at, kStabStringLimit);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Offset of the first string equal to `name` among those that follow a NUL byte or, when
// `anywhere`, at any position (then only the tail of each NUL-ended run can match). One pass.
std::optional<uint32_t> FindName(std::span<const uint8_t> table, std::string_view name,
                                 bool anywhere)
{
    const std::string_view text(reinterpret_cast<const char*>(table.data()), table.size());
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\0', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view run = text.substr(start, end - start);
        if (start > 0 && run == name) {
            return static_cast<uint32_t>(start);
        }
        if (anywhere && run.size() >= name.size() && run.ends_with(name)) {
            return static_cast<uint32_t>(end - name.size());
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Which sections hold ".shstrtab" right after a NUL byte, answered for any number of section
// headers without scanning the contents of each: a damaged header table may hold thousands of
// large, overlapping string sections.
class CShstrtabFinder {
public:
    explicit CShstrtabFinder(std::span<const uint8_t> file) : m_file(file)
    {
        for (uint64_t p = 1; p + kName.size() < file.size(); ++p) {
            if (NameAt(p) && file[p + kName.size()] == 0) {
                m_ended.push_back(p);
            }
        }
    }
    // The section [begin, end) of the file.
    bool Holds(uint64_t begin, uint64_t end) const
    {
        // A name ended by a NUL inside the section, or by the section's end.
        const auto next = std::upper_bound(m_ended.begin(), m_ended.end(), begin);
        if (next != m_ended.end() && *next + kName.size() < end) {
            return true;
        }
        return end >= kName.size() + 1 && end - kName.size() > begin && NameAt(end - kName.size());
    }

private:
    static constexpr std::string_view kName = ".shstrtab";
    bool NameAt(uint64_t p) const
    {
        return m_file[p - 1] == 0 && p + kName.size() <= m_file.size() &&
               std::equal(kName.begin(), kName.end(), m_file.begin() + static_cast<ptrdiff_t>(p));
    }

    std::span<const uint8_t> m_file;
    std::vector<uint64_t> m_ended;  // positions of the name, in file order
};

std::span<const uint8_t> SectionNamed(std::span<const uint8_t> file,
                                      const std::vector<SectionHeader>& headers,
                                      std::span<const uint8_t> names, std::string_view name)
{
    std::optional<uint32_t> offset = FindName(names, name, false);
    if (!offset && name == ".stab") {
        offset = FindName(names, name, true);
    }
    if (offset) {
        for (const SectionHeader& header : headers) {
            if (header.name == *offset) {
                return Contents(file, header);
            }
        }
    }
    return {};
}

std::vector<StabEntry> ReadStabs(std::span<const uint8_t> stab, std::span<const uint8_t> strings)
{
    std::vector<StabEntry> entries;
    if (!Holds(stab, 0, kStabSize)) {
        return entries;
    }
    const uint32_t count = U16(stab, 6);
    entries.reserve(std::min<uint64_t>(count, stab.size() / kStabSize));
    for (uint32_t k = 0; k < count; ++k) {
        const uint64_t at = kStabSize * (k + 1);
        if (!Holds(stab, at, kStabSize)) {
            break;
        }
        StabEntry entry;
        entry.index = static_cast<int32_t>(k);
        entry.n_strx = U32(stab, at);
        entry.n_type = stab[at + 4];
        entry.n_other = stab[at + 5];
        entry.n_desc = U16(stab, at + 6);
        entry.n_value = U32(stab, at + 8);
        entry.string = CutString(strings, entry.n_strx);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<ElfSymbol> ReadSymbols(std::span<const uint8_t> symtab,
                                   std::span<const uint8_t> strings)
{
    std::vector<ElfSymbol> symbols;
    for (uint64_t at = 0; Holds(symtab, at, kSymbolSize); at += kSymbolSize) {
        const uint32_t name = U32(symtab, at);
        if (name == 0) {
            continue;
        }
        symbols.push_back({CutString(strings, name), U32(symtab, at + 4), U32(symtab, at + 8),
                           symtab[at + 12], U16(symtab, at + 14)});
    }
    return symbols;
}

}  // namespace

ElfStabsTables ReadElfStabs(std::span<const uint8_t> file)
{
    const std::vector<SectionHeader> headers = ReadSectionHeaders(file);
    const CShstrtabFinder finder(file);
    std::span<const uint8_t> names;
    for (const SectionHeader& header : headers) {
        const std::span<const uint8_t> contents = Contents(file, header);
        if (header.type != kTypeStringTable || contents.empty()) {
            continue;
        }
        const uint64_t begin = header.offset;
        if (finder.Holds(begin, begin + contents.size())) {
            names = contents;
            break;
        }
    }
    ElfStabsTables tables;
    tables.stabs = ReadStabs(SectionNamed(file, headers, names, ".stab"),
                             SectionNamed(file, headers, names, ".stabstr"));
    tables.symbols = ReadSymbols(SectionNamed(file, headers, names, ".symtab"),
                                 SectionNamed(file, headers, names, ".strtab"));
    return tables;
}
