#pragma once

// Writes OMF-51 files with the KEIL debug records from a readable description, for the reader's
// tests: one call per record, type entries and symbols by name.
//
//   COmfWriter omf;
//   omf.Source("Main.C").Scope(kProcedure, "main").Content(0, 0x100, code)
//      .Lines(0, {{0x100, 5}, {0x103, 6}})
//      .Types({MemberList({{0, kInt, "x"}}), StructType(3, 0x20)})
//      .Symbols(kPublic, {{kData, 0x30, 0x21, "spot"}});

#include <QByteArray>

#include <cstdint>
#include <utility>
#include <vector>

namespace OmfTest {

// Record types, def types and block types.
inline constexpr int kContent = 0x06;
inline constexpr int kScope = 0x10;
inline constexpr int kTypes = 0x20;
inline constexpr int kDebugItems = 0x22;
inline constexpr int kSourceName = 0x24;
inline constexpr int kLocal = 0;
inline constexpr int kPublic = 1;
inline constexpr int kLineNumbers = 3;
inline constexpr int kProcedure = 2;
inline constexpr int kProcedureEnd = 3;

// Segment types of symbols.
inline constexpr int kXdata = 1;
inline constexpr int kData = 2;
inline constexpr int kIdata = 3;

// Basic type codes: 2 and 3 one byte, 4 and 5 two, 6 and 7 four.
inline constexpr int kChar = 2;
inline constexpr int kUChar = 3;
inline constexpr int kInt = 4;
inline constexpr int kUInt = 5;
inline constexpr int kLong = 6;
inline constexpr int kULong = 7;

// Type index of type entry k.
constexpr int TypeEntry(int k)
{
    return 0x20 + k;
}

inline void AppendWord(QByteArray& bytes, int value)
{
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>((value >> 8) & 0xFF);
}

struct Member {
    int offset;
    int type;
    QByteArray name;
};

// Tag 0x20: the count, then per member its offset, type index, name length and name.
inline QByteArray MemberList(const std::vector<Member>& members, int count = -1)
{
    QByteArray entry(1, '\x20');
    AppendWord(entry, count < 0 ? static_cast<int>(members.size()) : count);
    for (const Member& m : members) {
        AppendWord(entry, m.offset);
        entry += static_cast<char>(m.type);
        entry += static_cast<char>(m.name.size());
        entry += m.name;
    }
    return entry;
}

// Tag 0x22: byte 1 not used, the byte size (2-3), the element type (4).
inline QByteArray ArrayType(int size, int element)
{
    QByteArray entry("\x22\x00", 2);
    AppendWord(entry, size);
    return entry + static_cast<char>(element);
}

// Tag 0x25: the byte size (1-2), the member list's type index (3), a base (4).
inline QByteArray StructType(int size, int memberList, int base = 0)
{
    QByteArray entry(1, '\x25');
    AppendWord(entry, size);
    return entry + static_cast<char>(memberList) + static_cast<char>(base);
}

// Tag 0x28: the pointer's size (2), the type pointed to (8); the other bytes not used.
inline QByteArray PointerType(int size, int base)
{
    QByteArray entry(9, '\0');
    entry[0] = '\x28';
    entry[2] = static_cast<char>(size);
    entry[8] = static_cast<char>(base);
    return entry;
}

// A type entry whose contents are not kept: 0x21 (2 bytes), 0x23 (3), 0x24 (3 + byte 2), 0x26
// and 0x27 (4).
inline QByteArray OtherType(int tag, int extra = 0)
{
    const int length = tag == 0x21 ? 2 : tag == 0x23 ? 3 : tag == 0x24 ? 3 + extra : 4;
    QByteArray entry(length, '\x5A');
    entry[0] = static_cast<char>(tag);
    if (tag == 0x24) {
        entry[2] = static_cast<char>(extra);
    }
    return entry;
}

struct Symbol {
    int segmentType;
    int offset;
    int type;
    QByteArray name;
};

class COmfWriter {
public:
    // Any record: its type, the length of contents and checksum, the contents and the checksum
    // that makes the record's bytes add up to 0.
    COmfWriter& Record(int type, const QByteArray& contents)
    {
        QByteArray record(1, static_cast<char>(type));
        AppendWord(record, static_cast<int>(contents.size()) + 1);
        record += contents;
        std::uint8_t sum = 0;
        for (char c : record) {
            sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
        }
        record += static_cast<char>(-sum);
        m_bytes += record;
        return *this;
    }
    COmfWriter& Content(int segment, int offset, const QByteArray& code)
    {
        QByteArray contents(1, static_cast<char>(segment));
        AppendWord(contents, offset);
        return Record(kContent, contents + code);
    }
    COmfWriter& Scope(int blockType, const QByteArray& name)
    {
        return Record(kScope, QByteArray(1, static_cast<char>(blockType)) +
                                  static_cast<char>(name.size()) + name);
    }
    COmfWriter& Types(const std::vector<QByteArray>& entries)
    {
        QByteArray contents;
        for (const QByteArray& entry : entries) {
            contents += entry;
        }
        return Record(kTypes, contents);
    }
    // Line entries {address, line}.
    COmfWriter& Lines(int segment, const std::vector<std::pair<int, int>>& lines)
    {
        QByteArray contents;
        contents += static_cast<char>(kLineNumbers);
        contents += static_cast<char>(segment);
        for (const auto& [address, line] : lines) {
            AppendWord(contents, address);
            AppendWord(contents, line);
            contents += '\0';
        }
        return Record(kDebugItems, contents);
    }
    COmfWriter& Symbols(int defType, const std::vector<Symbol>& symbols)
    {
        QByteArray contents;
        contents += static_cast<char>(defType);
        contents += '\0';
        for (const Symbol& s : symbols) {
            contents += static_cast<char>(s.segmentType);
            AppendWord(contents, s.offset);
            contents += static_cast<char>(s.type);
            contents += static_cast<char>(s.name.size());
            contents += s.name;
            contents += '\0';
        }
        return Record(kDebugItems, contents);
    }
    // Bytes 3 to 5 not used, then the name's length and the name.
    COmfWriter& Source(const QByteArray& name)
    {
        return Record(kSourceName, QByteArray(3, '\0') + static_cast<char>(name.size()) + name);
    }

    const QByteArray& Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

}  // namespace OmfTest
