// Input: two bytes (big-endian) giving the length n of a code image, n image bytes, then the bytes
// of an ELF file. The code top is the image's last address. The reader's tables, line queries,
// symbol lookups and line table are checked against the plain walks of the reference.
#include "debuginfo/CElfStabsReader.h"
#include "debuginfo/CLineTable.h"
#include "debuginfo/ElfStabsFile.h"
#include "support/debuginfo/NaiveStabs.h"

#include <cstdlib>

namespace {

// Reads one fuzz input into a code image and a set of stabs tables, then runs the reader under
// test and a simple reference over the same tables and aborts at the first difference, which the
// fuzzer records as a crash. The tables come from one ELF parse handed to both sides, so a wrong
// parse that stays within bounds goes unnoticed here. Single queries and symbol lookups come
// first; the line table is then cleared, filled, finished and compared entry by entry.
void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void CheckLineQueries(const CElfStabsReader& reader, const CNaiveStabs& naive,
                      const CLineTable& code)
{
    const int n = static_cast<int>(reader.Stabs().size());
    // Starts one before the first entry and ends one past the last, so both sides must agree on
    // indices out of range too.
    for (int i = -1; i <= n; ++i) {
        Require(reader.StabLineLanguage(i) == naive.LineLanguage(i));
        Require(reader.StabLineAddress(i) == naive.LineAddress(i));
        // Both strings start with the same marker, so a side that leaves its output untouched
        // differs from one that writes an empty name.
        QString a = "?", b = "?";
        reader.StabFunctionName(i, a);
        naive.FunctionName(i, b);
        Require(a == b);
        if (i >= 0 && i < n && reader.Stabs()[static_cast<size_t>(i)].n_type == StabType::kSline) {
            Require(reader.StabNextLineAddress(i, code) == naive.NextLineAddress(i));
            Require(reader.StabFunctionOffset(i, 0x1234) == naive.FunctionOffset(i, 0x1234));
        }
    }
    // Every code address, and the addresses the entries name.
    std::vector<uint32_t> addresses;
    for (int a = 0; a <= code.CodeTop() + 1; ++a) {
        addresses.push_back(static_cast<uint32_t>(a));
    }
    for (const StabEntry& e : reader.Stabs()) {
        // Unsigned arithmetic wraps: an entry with value 0 also asks about 0xFFFFFFFF.
        addresses.insert(addresses.end(), {e.n_value, e.n_value + 1, e.n_value - 1});
    }
    for (uint32_t address : addresses) {
        QString fileA = "?", fileB = "?";
        int exactA = 7, exactB = 7;
        Require(reader.StabLineAt(address, fileA, exactA) == naive.LineAt(address, fileB, exactB));
        Require(fileA == fileB && exactA == exactB);
    }
}

void CheckLookups(const CElfStabsReader& reader, const CNaiveStabs& naive, int stackPointer)
{
    QStringList names = {"x", "main"};
    for (const StabEntry& e : reader.Stabs()) {
        // The part before the first colon is taken as the name, so "count:G1" is looked up as
        // "count".
        names << e.string.section(QLatin1Char(':'), 0, 0);
    }
    for (const ElfSymbol& s : reader.Symbols()) {
        names << s.name;
    }
    names.removeDuplicates();
    for (const QString& name : names) {
        for (int pc : {-1, 0, 0x10, 0x100, 0xFFFF}) {
            Require(reader.LookUpSymbol(name, pc) == naive.LookUp(name, pc, stackPointer));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    // The announced length is cut to what is there: bytes 01 00 ask for 256, but an input of 10
    // bytes gives an 8-byte image and an empty ELF part.
    const size_t length = std::min<size_t>((size_t(data[0]) << 8) | data[1], size - 2);
    std::vector<uint8_t> image(data + 2, data + 2 + length);
    // An empty image gives -1, and the address loop then still tries address 0.
    const int codeTop = static_cast<int>(length) - 1;
    const ElfStabsTables tables = ReadElfStabs({data + 2 + length, size - 2 - length});

    constexpr int stackPointer = 0x43;
    CElfStabsReader reader([] { return stackPointer; });
    reader.SetTables(tables);
    CLineTable table;
    table.SetCodeTop(codeTop);
    table.SetImage(image);
    const CNaiveStabs naive(tables, image, codeTop);

    CheckLineQueries(reader, naive, table);
    CheckLookups(reader, naive, stackPointer);

    table.Clear();
    reader.BuildLineTable(table);
    table.Finish();
    const std::vector<LineEntry> expected = naive.BuildLineTable();
    // Equal counts must be established first, as the loop indexes the expected entries by the
    // table's count.
    Require(expected.size() == static_cast<size_t>(table.EntryCount()));
    for (int k = 0; k < table.EntryCount(); ++k) {
        const LineEntry& a = table.Entry(k);
        const LineEntry& b = expected[static_cast<size_t>(k)];
        Require(a.sequence == b.sequence && a.sourceIndex == b.sourceIndex &&
                a.address == b.address && a.line == b.line && a.exact == b.exact &&
                a.lang == b.lang && a.next_address == b.next_address &&
                a.functionOffset == b.functionOffset && a.filename == b.filename &&
                a.functionName == b.functionName);
    }
    return 0;
}
