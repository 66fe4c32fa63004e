/*
 * Turns the item table of an object file into indexes and answers line, function, type and member
 * queries from them. KeilLoad and KeilParse fill m_items, and BuildIndexes then derives the other
 * tables, which refer to items by number and so must be rebuilt whenever the items change. Line
 * queries search a list sorted by address, and function queries search disjoint address segments
 * that lead to a content record and its procedure. Type queries turn a type index into an item
 * through m_typeEntries. Where the line items give no end for a line, the code image is walked
 * instead.
 */
#include "debuginfo/CKeilReader.h"

#include "debuginfo/CLineTable.h"
#include "debuginfo/KeilRecords.h"
#include "debuginfo/OpcodeTable.h"
#include "host/NumberText.h"
#include "host/Paths.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace {

// A source name as the project spells it: the tools' names are kept in lower case, which on a
// case-sensitive file system would neither match the editor's breakpoints nor open as the
// execute line's file. The project's source list decides, then the project directory; a name
// found in neither stays as it is.
QString SpelledAsProject(const QString& name, const DebugProject& project)
{
    // Only bare file names are looked up; a name with a path in it is kept as given.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\')) {
        return name;
    }
    // Directories in the source list are ignored, and the first source whose file name matches
    // apart from case supplies the spelling.
    for (const QString& source : project.sources) {
        const QString sourceName = Host::FileNameOf(Host::ToHostPath(source));
        if (sourceName.compare(name, Qt::CaseInsensitive) == 0) {
            return sourceName;
        }
    }
    const QString onDisk = Host::ResolveCaseInsensitive(project.directory + name);
    return QFileInfo::exists(onDisk) ? Host::FileNameOf(onDisk) : name;
}

}  // namespace

int CKeilReader::KeilLoad(const DebugProject& project)
{
    QFile file(
        Host::ResolveCaseInsensitive(project.directory + project.name + QStringLiteral(".exe")));
    // Only a regular file: opening a FIFO would block until a writer appears.
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    m_items = KeilReadItems(file.readAll());
    // Many items share a file name, so each distinct name is resolved once; the resolution may
    // have to look at the disk.
    QHash<QString, QString> spelling;
    for (KeilItem& item : m_items) {
        auto it = spelling.constFind(item.file);
        if (it == spelling.constEnd()) {
            it = spelling.insert(item.file, SpelledAsProject(item.file, project));
        }
        // The cache is keyed by the name as read, so the item is overwritten only after the
        // lookup.
        item.file = *it;
    }
    // This has to follow the respelling, because the line indexes copy the file names and use them
    // as keys.
    BuildIndexes();
    return 1;
}

void CKeilReader::KeilParse(QByteArrayView file)
{
    // Without a project to compare with, the file names stay as KeilReadItems gives them.
    m_items = KeilReadItems(file);
    BuildIndexes();
}

void CKeilReader::Clear()
{
    m_items.clear();
    // Run over an empty table, this empties every index, so none keeps numbers of items that are
    // gone.
    BuildIndexes();
}

// ---- indexes ----

void CKeilReader::BuildIndexes()
{
    m_lineItems.clear();
    m_typeEntries.clear();
    m_procedureOf.assign(m_items.size(), -1);
    m_firstPublic.clear();
    int procedure = -1;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const KeilItem& item = m_items[i];
        const int number = static_cast<int>(i);
        // Updated before it is stored, so a procedure item belongs to itself. No other item resets
        // it: with procedures at items 3 and 9, items 0 to 2 get -1, items 3 to 8 get 3 and the
        // later ones get 9.
        if (item.recordType == KeilItem::kScope && item.blockType == KeilItem::kProcedureBlock) {
            procedure = number;
        }
        m_procedureOf[i] = procedure;
        if (item.IsLineItem()) {
            m_lineItems.push_back(number);
        } else if (item.IsTypeEntry()) {
            m_typeEntries.push_back(number);
        } else if (item.IsSymbol() && item.defType == KeilItem::kPublicSymbols) {
            // The first public symbol of a name wins, as in a scan in item order.
            if (!m_firstPublic.contains(item.name)) {
                m_firstPublic.insert(item.name, number);
            }
        }
    }
    // Both steps need the loop above to be finished: one reads m_lineItems, the other
    // m_procedureOf.
    BuildLineIndexes();
    BuildFunctionIndex();
}

void CKeilReader::BuildLineIndexes()
{
    std::map<int32_t, AddressLine> byAddress;
    QHash<QString, std::map<int32_t, int32_t>> firstOfLine;  // file -> line -> first address
    for (int i : m_lineItems) {
        const KeilItem& item = m_items[static_cast<size_t>(i)];
        const auto [at, added] =
            byAddress.try_emplace(item.offset, AddressLine{item.offset, item.line, item.file});
        if (!added && item.line > at->second.line) {
            at->second.line = item.line;
            at->second.file = item.file;
        }
        // Only the first item of a line counts, so code that returns to the same line later adds
        // no further start.
        firstOfLine[item.file].try_emplace(item.line, item.offset);
    }
    m_lineByAddress.clear();
    // The map is walked in ascending key order, which gives the sorted list the binary searches
    // need.
    for (auto& [address, line] : byAddress) {
        m_lineByAddress.push_back(std::move(line));
    }
    m_lineStarts.clear();
    for (auto file = firstOfLine.cbegin(); file != firstOfLine.cend(); ++file) {
        std::vector<int32_t>& starts = m_lineStarts[file.key()];
        for (const auto& [line, address] : file.value()) {
            starts.push_back(address);
        }
        std::sort(starts.begin(), starts.end());
    }
}

// The addresses each content record holds, less those an earlier record holds already, as
// disjoint segments sorted by address. The addresses already held are kept as merged runs, so
// that each record only walks the runs it overlaps, which then merge into one.
void CKeilReader::BuildFunctionIndex()
{
    m_contents.clear();
    for (size_t i = 0; i < m_items.size(); ++i) {
        const KeilItem& item = m_items[i];
        if (item.recordType == KeilItem::kContent) {
            m_contents.push_back(
                {item.contentOffset, item.contentOffset + item.recordLength - 4, m_procedureOf[i]});
        }
    }
    m_functionSegments.clear();
    std::map<int32_t, int32_t> held;  // start -> end of each run of addresses already held
    for (size_t c = 0; c < m_contents.size(); ++c) {
        const int32_t from = m_contents[c].start;
        const int32_t to = m_contents[c].end;
        // An empty record holds no address, but it keeps its place in m_contents so that the
        // segments' numbers stay right.
        if (from > to) {
            continue;
        }
        const int content = static_cast<int>(c);
        // The runs that overlap or touch the record: the gaps between them are its own.
        auto run = held.upper_bound(from);
        // upper_bound skips a run that starts at or before the record, so step back to it if it
        // reaches into the record or ends right before it.
        if (run != held.begin() && std::prev(run)->second >= from - 1) {
            --run;
        }
        int32_t cursor = from;
        int32_t low = from;
        int32_t high = to;
        // With 0x10-0x1F and 0x30-0x3F held, a record 0x18-0x37 moves cursor to 0x20, gains the
        // segment 0x20-0x2F, then moves cursor to 0x40, past its end. The held runs become the
        // single run 0x10-0x3F.
        while (run != held.end() && run->first <= to + 1) {
            if (run->first > cursor) {
                m_functionSegments.push_back({cursor, run->first - 1, content});
            }
            cursor = std::max(cursor, run->second + 1);
            low = std::min(low, run->first);
            high = std::max(high, run->second);
            run = held.erase(run);
        }
        // Whatever lies behind the last overlapping run also belongs to this record.
        if (cursor <= to) {
            m_functionSegments.push_back({cursor, to, content});
        }
        held.emplace(low, high);
    }
    // Segments were added record by record, while ContentAt needs them in address order. They are
    // disjoint, so their starts settle the order.
    std::sort(m_functionSegments.begin(), m_functionSegments.end(),
              [](const FunctionSegment& a, const FunctionSegment& b) { return a.start < b.start; });
}

// ---- line table ----

const CKeilReader::AddressLine* CKeilReader::LineAtAddress(int address) const
{
    const auto it =
        std::lower_bound(m_lineByAddress.begin(), m_lineByAddress.end(), address,
                         [](const AddressLine& line, int wanted) { return line.address < wanted; });
    // lower_bound gives the first entry not below the address, so equality still has to be
    // checked. The pointer is valid only until the indexes are rebuilt.
    return it != m_lineByAddress.end() && it->address == address ? &*it : nullptr;
}

int CKeilReader::KeilLineAt(int address, QString& file, int& exact) const
{
    const auto above =
        std::lower_bound(m_lineByAddress.begin(), m_lineByAddress.end(), address,
                         [](const AddressLine& line, int wanted) { return line.address < wanted; });
    int taken = 0;
    if (above != m_lineByAddress.end() && above->address == address) {
        exact = 1;
        taken = address;
    } else {
        exact = 0;
        // With entries at 0x10 and 0x20, address 0x17 finds 0x20 above it and takes 0x10. Below
        // the first entry, address 0 is tried.
        taken = above == m_lineByAddress.begin() ? 0 : std::prev(above)->address;
    }
    const AddressLine* line = LineAtAddress(taken);
    if (line == nullptr) {
        return 0;
    }
    file = line->file;
    return line->line;
}

int CKeilReader::KeilNextLineOfFile(int item) const
{
    if (item < 0 || static_cast<size_t>(item) >= m_items.size() ||
        !m_items[static_cast<size_t>(item)].IsLineItem()) {
        return -1;
    }
    const int32_t address = m_items[static_cast<size_t>(item)].offset;
    // The file is that of the greatest line at this address, which can differ from the item's own
    // file when several items share the address.
    const AddressLine* line = LineAtAddress(address);
    const auto starts = m_lineStarts.constFind(line == nullptr ? QString() : line->file);
    if (starts == m_lineStarts.constEnd()) {
        return -1;
    }
    // Strictly above, so another line starting at the same address does not make this one's code
    // empty.
    const auto next = std::upper_bound(starts->begin(), starts->end(), address);
    return next == starts->end() ? -1 : *next;
}

int CKeilReader::KeilNextLineAddress(int item, const CLineTable& code) const
{
    const int next = KeilNextLineOfFile(item);
    // A found address and the -1 of an invalid item both leave here; only a valid line item
    // without a later line goes on to the walk.
    if (next >= 0 || item < 0 || static_cast<size_t>(item) >= m_items.size() ||
        !m_items[static_cast<size_t>(item)].IsLineItem()) {
        return next;
    }
    int address = m_items[static_cast<size_t>(item)].offset;
    // The walk ends past the top of the code or at the first address for which CodeByte is
    // negative, and that address is returned.
    while (address <= code.CodeTop()) {
        const int op = code.CodeByte(address);
        if (op < 0) {
            break;
        }
        address += InstructionLength(static_cast<uint8_t>(op));
    }
    return address;
}

// ---- functions ----

const CKeilReader::Content* CKeilReader::ContentAt(int address) const
{
    const auto above = std::upper_bound(
        m_functionSegments.begin(), m_functionSegments.end(), address,
        [](int wanted, const FunctionSegment& segment) { return wanted < segment.start; });
    // As the segments are sorted and disjoint, only the last one starting at or below the address
    // can hold it; its end decides.
    if (above == m_functionSegments.begin() || std::prev(above)->end < address) {
        return nullptr;
    }
    return &m_contents[static_cast<size_t>(std::prev(above)->content)];
}

QString CKeilReader::ScopeNameOf(int procedure) const
{
    return procedure < 0 ? QString() : m_items[static_cast<size_t>(procedure)].scopeName;
}

int CKeilReader::KeilFunctionAt(int address, QString& name) const
{
    const Content* content = ContentAt(address);
    if (content == nullptr) {
        name.clear();
        return -1;
    }
    name = ScopeNameOf(content->procedure);
    // This is the start of the whole record, not of the segment. If a record 0x18-0x37 owns just
    // 0x20-0x2F, address 0x25 still gives 0x18.
    return content->start;
}

void CKeilReader::KeilProcedureOf(int item, QString& name) const
{
    if (m_items.empty() || item < 0) {
        name.clear();
        return;
    }
    // An item number past the end is treated as the last item.
    const size_t last = std::min(static_cast<size_t>(item), m_items.size() - 1);
    name = ScopeNameOf(m_procedureOf[last]);
}

// ---- types ----

const KeilItem* CKeilReader::TypeEntry(int type) const
{
    // Type indexes count from kFirstTypeEntry, so that index is entry 0 of m_typeEntries. Lower
    // ones have no entry, and the tag, size and base queries then give 0.
    const int entry = type - KeilItem::kFirstTypeEntry;
    if (entry < 0 || static_cast<size_t>(entry) >= m_typeEntries.size()) {
        return nullptr;
    }
    return &m_items[static_cast<size_t>(m_typeEntries[static_cast<size_t>(entry)])];
}

int CKeilReader::KeilSymbolType(const QString& name) const
{
    const auto it = m_firstPublic.constFind(name);
    return it == m_firstPublic.constEnd() ? 0 : m_items[static_cast<size_t>(*it)].typeIndex;
}

int CKeilReader::KeilTypeTag(int type) const
{
    const KeilItem* entry = TypeEntry(type);
    return entry == nullptr ? 0 : entry->typeTag;
}

int CKeilReader::KeilTypeSize(int type) const
{
    const KeilItem* entry = TypeEntry(type);
    return entry == nullptr ? 0 : entry->size;
}

int CKeilReader::KeilTypeBase(int type) const
{
    const KeilItem* entry = TypeEntry(type);
    return entry == nullptr ? 0 : entry->base;
}

// The member text: "%4.4x" count, then per member "%4.4x%4.4x%4.4x" offset, type index and
// name length, and the name.
int CKeilReader::KeilFindMember(int type, const QString& member, int& offset, int& memberType) const
{
    const KeilItem* structure = TypeEntry(type);
    if (structure == nullptr || structure->typeTag != KeilItem::kStructure) {
        return 0;
    }
    // The structure does not hold its members itself; memberList is another type index, resolved
    // in the same way.
    const KeilItem* list = TypeEntry(structure->memberList);
    if (list == nullptr || list->typeTag != KeilItem::kMemberList) {
        return 0;
    }
    const QStringView text(list->memberText);
    const auto field = [&](qsizetype at) {
        return static_cast<int>(NumberText::ParseHex(text.mid(at, 4)));
    };
    const int count = field(0);
    qsizetype at = 4;
    // In "0001000200420003abc" the count is 1 and the member at position 4 has offset 2, type 0x42
    // and a name of 3 characters, "abc". The length test stops the loop when the text ends before
    // the count is reached.
    for (int i = 0; i < count && at + 12 <= text.size(); ++i) {
        const int length = field(at + 8);
        if (text.mid(at + 12, length) == member) {
            offset = field(at);
            memberType = field(at + 4);
            return 1;
        }
        at += 12 + length;
    }
    // Without a match, offset and memberType are left as the caller set them.
    return 0;
}
