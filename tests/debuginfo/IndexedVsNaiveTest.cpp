// The indexed line table and CDB queries must answer exactly as the plain scans of the rules do.
// Both run on random CDB texts and code images; the scans are the reference the benchmark and the
// fuzz target use too.
#include "CdbTableBuilder.h"
#include "support/debuginfo/NaiveDebugInfo.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Builds up to 29 records in random order. Names, lines and addresses come from small ranges, so
// duplicates, several lines at one address and lines out of address order come up often.
std::string RandomCdb(std::mt19937& random)
{
    // Gives 0 to n - 1; n must be greater than zero, since it is the divisor.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto hex = [&](int max) { return QString::number(pick(max), 16).toStdString(); };
    const char* files[] = {"a.c", "b.c", "c.ASM"};
    const char* functions[] = {"f", "g", "h"};
    const char* modules[] = {"a", "b"};
    std::string text;
    const int count = pick(30);
    for (int i = 0; i < count; ++i) {
        // Runs from -1 to 12, so negative and zero line numbers reach the parser too.
        const std::string line = std::to_string(pick(14) - 1);
        switch (pick(8)) {
        case 0:
        case 1:
            text +=
                std::string("L:C$") + files[pick(3)] + "$" + line + "$0_0$1:" + hex(0x34) + "\n";
            break;
        case 2:
            // The module name carries no extension; the test passes "m.asm" as the source list to
            // go with it.
            text += "L:A$m$" + line + ":" + hex(0x34) + "\n";
            break;
        case 3:
            text += std::string("L:G$") + functions[pick(3)] + "$0$0:" + hex(0x34) + "\n";
            break;
        case 4:
            // The end record of a function is drawn independently of its start record, so an end
            // may lack a start, lie before it or occur twice.
            text += std::string("L:XG$") + functions[pick(3)] + "$0$0:" + hex(0x34) + "\n";
            break;
        case 5:  // static functions: the same name in two modules, or beside a global one
            text += std::string("L:F") + modules[pick(2)] + "$" + functions[pick(3)] +
                    "$0$0:" + hex(0x34) + "\n";
            break;
        case 6:
            text += std::string("L:XF") + modules[pick(2)] + "$" + functions[pick(3)] +
                    "$0$0:" + hex(0x34) + "\n";
            break;
        default:
            text += "L:C$a.c$" + line + "$0$0:" + hex(0x100000) + "\n";  // mostly outside the code
            break;
        }
    }
    return text;
}

TEST(IndexedVsNaive, SameTableAndAnswersOnRandomPrograms)
{
    // The fixed seed makes a failing round come up again on the next run.
    std::mt19937 random(20240601);
    const QStringList files = {"a.c", "b.c", "c.ASM", "m.asm", "A.C"};
    for (int round = 0; round < 3000; ++round) {
        const std::string text = RandomCdb(random);
        // From 0 to 0x33 bytes. An empty image gives a code top of -1, and a record at 0x33 is
        // always past the end.
        std::vector<uint8_t> code(random() % 0x34);
        for (uint8_t& byte : code) {
            // Mostly one-byte instructions, with jumps, calls and returns among them.
            const uint8_t common[] = {0xE4, 0x04, 0x22, 0x32, 0x80, 0x12, 0x74, 0x75};
            byte = random() % 3 == 0 ? static_cast<uint8_t>(random()) : common[random() % 8];
        }
        CCdbTableBuilder built;
        built.Build(text, code, {"m.asm"});
        // Works on the table the reader has already parsed, so the comparison covers line building
        // and queries, not the parsing.
        CNaiveDebugInfo naive(built.cdb.Table(), code, static_cast<int>(code.size()) - 1);
        naive.BuildLineTable();
        SCOPED_TRACE(text);

        const CLineTable& t = built.table;
        // Must stop here on a mismatch, because the loop below indexes both lists with the same i.
        ASSERT_EQ(naive.Entries().size(), static_cast<size_t>(t.EntryCount()));
        for (int i = 0; i < t.EntryCount(); ++i) {
            const LineEntry& a = t.Entry(i);
            const LineEntry& b = naive.Entries()[i];
            ASSERT_EQ(std::tie(a.sequence, a.sourceIndex, a.address, a.line, a.exact, a.lang,
                               a.next_address),
                      std::tie(b.sequence, b.sourceIndex, b.address, b.line, b.exact, b.lang,
                               b.next_address));
            ASSERT_EQ(a.filename, b.filename);
        }
        for (int address = -1; address < 0x36; ++address) {
            // Both sides start from the same marker values, so an output written by one and left
            // alone by the other shows as a difference.
            QString fileA = "x", fileB = "x", nameA = "x", nameB = "x";
            int exactA = -2, exactB = -2;
            ASSERT_EQ(naive.FindLine(address, fileB, exactB), t.FindLine(address, fileA, exactA));
            ASSERT_EQ(std::tie(fileB, exactB), std::tie(fileA, exactA));
            ASSERT_EQ(naive.EntryIndexOf(address), t.EntryIndexOf(address));
            ASSERT_EQ(naive.LineStartOf(address), t.LineStartOf(address)) << address;
            // The CDB queries take an unsigned address, where -1 would turn into 0xFFFFFFFF.
            if (address >= 0) {
                const auto u = static_cast<uint32_t>(address);
                ASSERT_EQ(naive.CdbLineAt(u, fileB, exactB), built.cdb.CdbLineAt(u, fileA, exactA));
                ASSERT_EQ(std::tie(fileB, exactB), std::tie(fileA, exactA));
                ASSERT_EQ(naive.CdbFunctionAt(u, nameB), built.cdb.CdbFunctionAt(u, nameA))
                    << address;
                ASSERT_EQ(nameB, nameA);
            }
        }
        for (const QString& file : files) {
            // Goes past the generated lines -1 to 12 at both ends, so misses are compared as well.
            for (int line = -2; line < 15; ++line) {
                ASSERT_EQ(naive.FindAddress(file, line), t.FindAddress(file, line));
                ASSERT_EQ(naive.FindLineEnd(file, line), t.FindLineEnd(file, line));
            }
        }
        // No record ever names "x", so it checks the answer for an unknown function.
        for (const char* function : {"f", "g", "h", "x"}) {
            ASSERT_EQ(naive.CdbFunctionEnd(function), built.cdb.CdbFunctionEnd(function))
                << function;
        }
        // Both ends are outside the table: -1 and the index just after the last entry.
        for (int index = -1; index <= t.EntryCount(); ++index) {
            ASSERT_EQ(naive.NextLineAddress(index), t.NextLineAddress(index)) << index;
        }
    }
}

}  // namespace
