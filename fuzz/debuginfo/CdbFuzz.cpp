// Input: two bytes (big-endian) giving the length n of a code image, n image bytes, then the
// text of a .cdb file. The code top is the image's last address.
#include "debuginfo/CCdbReader.h"
#include "debuginfo/CDisassemblyModel.h"
#include "debuginfo/CLineTable.h"
#include "debuginfo/CdbLineBuilder.h"
#include "debuginfo/Disassembler.h"
#include "seam/CHeadlessUi.h"
#include "support/debuginfo/NaiveDebugInfo.h"

#include <cstdlib>

namespace {

// Aborts so that the fuzzer records the input; unlike assert, it still works when NDEBUG is
// defined.
void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Compares the reader's lookups with plain scans over the same records. The type and member
// queries have no counterpart here: their results are dropped, and they only have to return for
// whatever names the file holds.
void CheckCdbQueries(const CCdbReader& cdb, const CNaiveDebugInfo& naive, int codeTop)
{
    for (const CdbRecord& r : cdb.Table()) {
        QString text;
        int offset = 0;
        cdb.CdbIsStruct(r.Name);
        cdb.CdbIsPointerToStruct(r.Name);
        cdb.CdbIsArray(r.Name);
        cdb.CdbArrayElementType(r.Name, text);
        cdb.CdbStructNameOf(r.Name, text);
        cdb.CdbIsLocal(r.LocalName);
        cdb.CdbFindMember(r.StructName, r.Name, offset, text);
        cdb.CdbFindMember(r.StructName, QStringLiteral("x"), offset, text);
        Require(cdb.CdbFunctionEnd(r.Name) == naive.CdbFunctionEnd(r.Name));
        // Probes both sides of each record, where a range lookup is most easily off by one.
        // Address 0 minus 1 wraps to 0xFFFFFFFF, so the top of the unsigned range is tried too.
        for (uint32_t address : {r.Address, r.Address + 1, r.Address - 1}) {
            // Both sides start from the same placeholders, so an output that only one of them
            // writes shows up as a difference.
            QString a = "?", b = "?";
            int exactA = -1, exactB = -1;
            Require(cdb.CdbLineAt(address, a, exactA) == naive.CdbLineAt(address, b, exactB));
            Require(a == b && exactA == exactB);
            Require(cdb.CdbFunctionAt(address, a) == naive.CdbFunctionAt(address, b) && a == b);
        }
    }
    // Reaches addresses that no record names, up to one past the code top; the stride of 7 limits
    // the cost on large images. An empty image has code top -1, so only address 0 is tried.
    for (int address = 0; address <= codeTop + 1; address += 7) {
        QString a = "?", b = "?";
        int exactA = -1, exactB = -1;
        Require(cdb.CdbLineAt(uint32_t(address), a, exactA) ==
                naive.CdbLineAt(uint32_t(address), b, exactB));
        Require(a == b && exactA == exactB);
    }
}

void CheckLineTable(const CLineTable& table, const CNaiveDebugInfo& naive)
{
    const auto& entries = naive.Entries();
    // Has to come first, because the loop indexes the naive entries by the table's count.
    Require(entries.size() == static_cast<size_t>(table.EntryCount()));
    std::vector<int> exits;
    for (int i = 0; i < table.EntryCount(); ++i) {
        const LineEntry& a = table.Entry(i);
        const LineEntry& b = entries[i];
        Require(a.address == b.address && a.line == b.line && a.exact == b.exact &&
                a.lang == b.lang && a.next_address == b.next_address &&
                a.sourceIndex == b.sourceIndex && a.filename == b.filename);
        QString file, text, offset;
        int exact = 0;
        Require(table.FindLine(a.address, file, exact) == naive.FindLine(a.address, file, exact));
        Require(table.FindAddress(a.filename, a.line) == naive.FindAddress(a.filename, a.line));
        Require(table.FindLineEnd(a.filename, a.line) == naive.FindLineEnd(a.filename, a.line));
        Require(table.EntryIndexOf(a.address) == naive.EntryIndexOf(a.address));
        Require(table.LineStartOf(a.address) == naive.LineStartOf(a.address));
        Require(table.NextLineAddress(i) == naive.NextLineAddress(i));
        table.LineHasCall(a.filename, a.line);
        table.LineHasOpcode(a.filename, a.line, 0x22);
        Require(table.LineExits(a.address, exits) == static_cast<int>(exits.size()));
        // Even arbitrary bytes must disassemble to a length of at least 1, or a walk that advances
        // by it would never move on.
        Require(DisassembleAt(table, a.address, text, offset) >= 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CHeadlessUi ui;
    if (size < 2) {
        return 0;
    }
    // The claimed length is cut to what is there: in a 12-byte input starting 01 00, 256 becomes
    // 10, the code top is 9 and the text is empty.
    const size_t length = std::min<size_t>((size_t(data[0]) << 8) | data[1], size - 2);
    std::vector<uint8_t> image(data + 2, data + 2 + length);
    // A view into the fuzzer's buffer, valid only during this call.
    const std::string_view text(reinterpret_cast<const char*>(data + 2 + length),
                                size - 2 - length);
    const int codeTop = static_cast<int>(length) - 1;

    CCdbReader cdb(ui);
    cdb.CdbParse(text, {"main.asm", "M.ASM", "util.c"});
    CLineTable table;
    table.SetCodeTop(codeTop);
    table.SetImage(image);
    table.Clear();
    BuildCdbLineTable(cdb, table);
    // The entries are added between Clear and Finish, and the checks and the model read the table
    // only after this.
    table.Finish();

    // Built from the records the reader has already parsed, so the comparison tests the lookups
    // and the line table, not the parsing of the text.
    CNaiveDebugInfo naive(cdb.Table(), image, codeTop);
    naive.BuildLineTable();
    CheckCdbQueries(cdb, naive, codeTop);
    CheckLineTable(table, naive);

    CDisassemblyModel model(table);
    // One row more than there are entries, so the model also has to cope with a row that has no
    // entry behind it.
    model.SetRowCount(table.EntryCount() + 1);
    for (int pc : {0, codeTop, codeTop / 2}) {
        model.Refresh(pc, 11);
        // The first argument stays within 0 to 7: a code top of 9 gives 3, and the -1 of an empty
        // image gives 0.
        model.FillOnScroll(1 + pc % 7, 9);
    }
    return 0;
}
