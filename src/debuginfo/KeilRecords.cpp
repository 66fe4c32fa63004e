/*
 * Flattens an object file into a table of items in one forward pass. KeilReadItems reads each
 * record's header, wraps the contents in a CRecordBytes that does the bounds checks, and prepares
 * a bare item with the fields common to the record. Type and debug records pass that item on to be
 * copied once per entry; other records add it as it is. The current source name carries over from
 * record to record, so the order of the walk matters.
 */
#include "debuginfo/KeilRecords.h"

#include <algorithm>

namespace {

constexpr qsizetype kHeaderBytes = 3;  // type byte and length

// The bytes of one record's contents, checksum excluded, at their positions within the record;
// outside the contents (or the file) a byte reads as 0 and a text is cut.
class CRecordBytes {
public:
    // The length counts the checksum, hence the -1: a record at 10 with length 6 has its contents
    // at 13 to 17 and ends at 18. With length 0 the end falls before the first content byte, so
    // loops over the contents don't run.
    CRecordBytes(QByteArrayView file, qsizetype start, int length)
        : m_file(file),
          m_start(start),
          m_end(std::min<qsizetype>(start + kHeaderBytes + length - 1, file.size()))
    {}

    // Position within the record where the contents end.
    qsizetype End() const { return m_end - m_start; }
    int Byte(qsizetype at) const
    {
        const qsizetype position = m_start + at;
        return at >= kHeaderBytes && position < m_end ? static_cast<uint8_t>(m_file[position]) : 0;
    }
    int Word(qsizetype at) const { return Byte(at) | (Byte(at + 1) << 8); }
    QByteArray Bytes(qsizetype at, int length) const
    {
        // Both clamps need m_start <= m_end, which holds because the walk only opens records that
        // start inside the file. The second one starts at `from`, so the size can't become
        // negative.
        const qsizetype from = std::clamp<qsizetype>(m_start + at, m_start, m_end);
        const qsizetype to = std::clamp<qsizetype>(m_start + at + length, from, m_end);
        return m_file.sliced(from, to - from).toByteArray();
    }
    QString Text(qsizetype at, int length) const { return QString::fromLatin1(Bytes(at, length)); }

private:
    QByteArrayView m_file;
    qsizetype m_start;
    qsizetype m_end;
};

// The values passed in fit in 16 bits, so the result has exactly four digits (0x1f gives "001f")
// and the member text can be split at fixed widths.
QString Hex4(int value)
{
    return QString::number(value, 16).rightJustified(4, u'0');
}

// A member list (tag 0x20) at `at`: its member text; `at` moves past its last member read.
QString ReadMemberList(const CRecordBytes& record, qsizetype& at)
{
    const int count = record.Word(at + 1);
    // This is the count as stored; fewer members follow it when the record ends early.
    QString text = Hex4(count);
    qsizetype member = at + 3;
    for (int i = 0; i < count && member < record.End(); ++i) {
        const int length = record.Byte(member + 3);
        const QString name = record.Text(member + 4, length);
        // The length written is that of the name actually read, so a cut name still matches its
        // length. A member at offset 2 of type 4 named "ab" adds "000200040002ab".
        text += Hex4(record.Word(member)) + Hex4(record.Byte(member + 2)) +
                Hex4(static_cast<int>(name.size())) + name;
        member += 4 + length;
    }
    at = member;
    return text;
}

// Adds one item per type entry, including tags whose contents aren't read: a type index is 0x20
// plus the entry's number, so leaving one out would shift the entries after it. Every accepted tag
// sets a length above zero, which keeps the loop moving.
void AddTypeEntries(const CRecordBytes& record, const KeilItem& bare, KeilItemTable& items)
{
    for (qsizetype at = kHeaderBytes; at < record.End();) {
        const int tag = record.Byte(at);
        KeilItem item = bare;
        item.typeTag = tag;
        qsizetype length = 0;
        switch (tag) {
        case KeilItem::kMemberList: {
            // ReadMemberList moves the position it is given, so it gets a copy and `at` still
            // marks the entry's start.
            qsizetype end = at;
            item.memberText = ReadMemberList(record, end);
            length = end - at;
            break;
        }
        case 0x21:
            length = 2;
            break;
        case KeilItem::kArray:
            item.size = record.Word(at + 2);
            item.base = record.Byte(at + 4);
            length = 5;
            break;
        case 0x23:
            length = 3;
            break;
        case 0x24:
            // This entry carries its own byte count: a count of 4 makes it 7 bytes long.
            length = 3 + record.Byte(at + 2);
            break;
        case KeilItem::kStructure:
            item.size = record.Word(at + 1);
            item.memberList = record.Byte(at + 3);
            item.base = record.Byte(at + 4);
            length = 5;
            break;
        case 0x26:
        case 0x27:
            length = 4;
            break;
        case KeilItem::kPointer:
            item.size = record.Byte(at + 2);
            item.base = record.Byte(at + 8);
            length = 9;
            break;
        default:
            return;  // a tag outside 0x20 ... 0x28 ends the record
        }
        items.push_back(std::move(item));
        at += length;
    }
}

void AddLineItems(const CRecordBytes& record, const KeilItem& bare, KeilItemTable& items)
{
    constexpr qsizetype kEntryBytes = 5;
    // The checksum is still in this length, but the division drops it: two entries give a length
    // of 13, and (13 - 2) / 5 is 2. The max keeps lengths below 2 from going negative.
    const int count = std::max(bare.recordLength - 2, 0) / kEntryBytes;
    for (int i = 0; i < count; ++i) {
        const qsizetype at = 5 + i * kEntryBytes;
        if (at >= record.End()) {
            break;
        }
        KeilItem item = bare;
        item.offset = record.Word(at);
        item.line = record.Word(at + 2);
        items.push_back(std::move(item));
    }
}

void AddSymbols(const CRecordBytes& record, const KeilItem& bare, KeilItemTable& items)
{
    for (qsizetype at = 5; at < record.End();) {
        KeilItem item = bare;
        item.segmentType = record.Byte(at);
        item.offset = record.Word(at + 1);
        item.typeIndex = record.Byte(at + 3);
        const int length = record.Byte(at + 4);
        item.name = record.Text(at + 5, length);
        items.push_back(std::move(item));
        // Five bytes of fields, the name and one unused byte: a name of 3 moves on by 9.
        at += length + 6;
    }
}

void AddDebugItems(const CRecordBytes& record, KeilItem bare, KeilItemTable& items)
{
    // Set before the branches so that each copied entry inherits both fields.
    bare.defType = record.Byte(3);
    bare.segmentId = record.Byte(4);
    switch (bare.defType) {
    case KeilItem::kLineNumbers:
        AddLineItems(record, bare, items);
        break;
    case KeilItem::kLocalSymbols:
    case KeilItem::kPublicSymbols:
        AddSymbols(record, bare, items);
        break;
    default:
        items.push_back(std::move(bare));
        break;
    }
}

}  // namespace

// Returns the items in file order; an empty file gives an empty table. The index counts records,
// not items, so the entries of one record share it.
KeilItemTable KeilReadItems(QByteArrayView file)
{
    KeilItemTable items;
    QString currentFile;
    int32_t index = 0;
    for (qsizetype start = 0; start < file.size(); ++index) {
        const auto byteAt = [&](qsizetype at) {
            // A header cut off by the end of the file reads as 0 there, so a lone type byte still
            // gives an item of length 0.
            return at < file.size() ? static_cast<uint8_t>(file[at]) : 0;
        };
        KeilItem bare;
        bare.index = index;
        bare.recordType = byteAt(start);
        const int length = byteAt(start + 1) | (byteAt(start + 2) << 8);
        bare.recordLength = length;
        const CRecordBytes record(file, start, length);
        switch (bare.recordType) {
        case KeilItem::kContent:
            bare.segmentId = record.Byte(3);
            bare.contentOffset = record.Word(4);
            break;
        case KeilItem::kScope:
            bare.blockType = record.Byte(3);
            bare.scopeName = record.Text(5, record.Byte(4));
            break;
        case KeilItem::kSourceName:
            currentFile = QString::fromLatin1(record.Bytes(7, record.Byte(6)).toLower());
            bare.name = currentFile;
            break;
        default:
            break;
        }
        // Set after the switch so that a source-name record already carries its own name.
        bare.file = currentFile;
        if (bare.recordType == KeilItem::kTypes) {
            AddTypeEntries(record, bare, items);
        } else if (bare.recordType == KeilItem::kDebugItems) {
            AddDebugItems(record, bare, items);
        } else {
            items.push_back(std::move(bare));
        }
        // Moves by the claimed length even when the contents were cut, which then ends the walk. A
        // zero length still advances by the header, so the loop can't stall.
        start += kHeaderBytes + length;
    }
    return items;
}
