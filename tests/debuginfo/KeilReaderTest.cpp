// The OMF-51 reader: the items each record gives, the queries over them, the style-3 symbol
// lookup, and damaged files (cut short, lengths and counts that lie, types naming themselves).
#include "KeilDump.h"
#include "OmfWriter.h"
#include "TestEnvironment.h"
#include "WatchTestSupport.h"
#include "debuginfo/CKeilReader.h"
#include "debuginfo/CLineTable.h"
#include "debuginfo/KeilRecords.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace OmfTest;

namespace {

// Two modules: main() with four line entries (two at 0x101) and a local, then twice() in
// util.c with one, the type entries of every tag and two public symbols.
QByteArray DemoFile()
{
    // Type entries are numbered from 0x20 by position, and here entry n also has the tag 0x20 + n,
    // so TypeEntry(5) is 0x25 and is the structure. Tests that name types or record numbers depend
    // on this order; inserting a record or a type shifts them.
    COmfWriter omf;
    omf.Record(0x02, QByteArray("\x04"
                                "DEMO\x00\x00",
                                7))
        .Source("Demo.C")
        .Scope(0, "DEMO")
        .Scope(kProcedure, "main")
        .Content(0, 0x100, QByteArray::fromHex("E4F530227F01"))
        .Lines(0, {{0x100, 5}, {0x101, 6}, {0x101, 7}, {0x103, 8}})
        .Symbols(kLocal, {{kData, 0x08, kUChar, "i"}})
        .Scope(kProcedureEnd, "main")
        .Source("util.c")
        .Scope(kProcedure, "twice")
        .Content(0, 0x120, QByteArray::fromHex("22"))
        .Lines(0, {{0x120, 2}})
        .Types({MemberList({{0, kInt, "a"}, {2, kUChar, "b"}}), OtherType(0x21),
                ArrayType(16, kUChar), OtherType(0x23), OtherType(0x24, 2),
                StructType(3, TypeEntry(0), TypeEntry(1)), OtherType(0x26), OtherType(0x27),
                PointerType(3, TypeEntry(5))})
        .Symbols(kPublic, {{kData, 0x30, kInt, "count"}, {kData, 0x40, TypeEntry(5), "s"}})
        .Symbols(2, {})
        .Record(0x0E, QByteArray(1, '\0'));
    return omf.Bytes();
}

// The lengths count everything after the three header bytes, including the checksum. Record 5 has
// 2 bytes of head, 4 entries of 5 bytes and the checksum, which makes 23; record 4 has 3 bytes of
// head, 6 of code and the checksum, which makes 10.
const char* const kDemoDump = "#0 0x2 len 8\n"
                              "#1 0x24 len 11 source demo.c\n"
                              "#2 0x10 len 7 scope 0 DEMO\n"
                              "#3 0x10 len 7 scope 2 main\n"
                              "#4 0x6 len 10 content seg 0 at 0x100\n"
                              "#5 0x22 len 23 line 0x100:5 demo.c\n"
                              "#5 0x22 len 23 line 0x101:6 demo.c\n"
                              "#5 0x22 len 23 line 0x101:7 demo.c\n"
                              "#5 0x22 len 23 line 0x103:8 demo.c\n"
                              "#6 0x22 len 10 local 2 0x8 0x3 i\n"
                              "#7 0x10 len 7 scope 3 main\n"
                              "#8 0x24 len 11 source util.c\n"
                              "#9 0x10 len 8 scope 2 twice\n"
                              "#10 0x6 len 5 content seg 0 at 0x120\n"
                              "#11 0x22 len 8 line 0x120:2 util.c\n"
                              "#12 0x20 len 51 type 0x20 members 0002000000040001a000200030001b\n"
                              "#12 0x20 len 51 type 0x21\n"
                              "#12 0x20 len 51 type 0x22 size 16 base 0x3\n"
                              "#12 0x20 len 51 type 0x23\n"
                              "#12 0x20 len 51 type 0x24\n"
                              "#12 0x20 len 51 type 0x25 size 3 list 0x20 base 0x21\n"
                              "#12 0x20 len 51 type 0x26\n"
                              "#12 0x20 len 51 type 0x27\n"
                              "#12 0x20 len 51 type 0x28 size 3 base 0x25\n"
                              "#13 0x22 len 21 public 2 0x30 0x4 count\n"
                              "#13 0x22 len 21 public 2 0x40 0x25 s\n"
                              "#14 0x22 len 3 debug 2\n"
                              "#15 0xe len 2\n";

// Parses bytes held in memory, so no project or file on disk is needed and the names are not
// matched against project sources.
CKeilReader Parsed(const QByteArray& file)
{
    CKeilReader reader;
    reader.KeilParse(file);
    return reader;
}

// Finds the first item of a record, or -1 if the record gave none. Record numbers and item indexes
// drift apart as soon as a record gives several items: record 5 fills items 5 to 8, so record 7 is
// item 10.
int ItemOf(const CKeilReader& reader, int record)
{
    const KeilItemTable& items = reader.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].index == record) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TEST(KeilReader, EachRecordGivesItsItems)
{
    // The temporary reader lives until the end of the statement, long enough for the dump to read
    // its items.
    EXPECT_EQ(DumpKeilItems(Parsed(DemoFile()).Items()).toStdString(), kDemoDump);
}

TEST(KeilReader, ALineRecordOfLengthTwelveHoldsTwoEntries)
{
    // def type, segment, then 0x0010 line 3 (and its unused byte), 0x0012 line 4, whose unused
    // byte is the checksum.
    COmfWriter omf;
    // The writer adds the header and the checksum. The 11 bytes given here become length 12, and
    // the 10 bytes after the def type and segment are enough for two entries of 5.
    omf.Record(kDebugItems, QByteArray::fromHex("0300"
                                                "100003000A"
                                                "12000400"));
    // Byte 1 is the low half of the length; this makes sure that the file really has the length
    // the test is about.
    ASSERT_EQ(omf.Bytes()[1], 12);
    // No source record comes first, so the file name is empty and the lines end in a blank.
    EXPECT_EQ(DumpKeilItems(Parsed(omf.Bytes()).Items()), "#0 0x22 len 12 line 0x10:3 \n"
                                                          "#0 0x22 len 12 line 0x12:4 \n");
}

TEST(KeilReader, LineAt)
{
    const CKeilReader reader = Parsed(DemoFile());
    const struct {
        const char* name;
        int address;
        int line;
        int exact;
        const char* file;
    } rows[] = {
        {"a line's address", 0x100, 5, 1, "demo.c"},
        {"the greatest of two lines at one address", 0x101, 7, 1, "demo.c"},
        {"inside a line: the line item below", 0x102, 7, 0, "demo.c"},
        {"another file's line", 0x120, 2, 1, "util.c"},
        {"beyond the last line item", 0x400, 2, 0, "util.c"},
        {"below every line item: nothing at 0", 0xFF, 0, 0, "untouched"},
    };
    for (const auto& row : rows) {
        // The marks tell a written output from an untouched one: on a miss the reader sets exact
        // to 0 but leaves the file name as it was.
        QString file = "untouched";
        int exact = -1;
        EXPECT_EQ(reader.KeilLineAt(row.address, file, exact), row.line) << row.name;
        EXPECT_EQ(exact, row.exact) << row.name;
        EXPECT_EQ(file, row.file) << row.name;
    }
}

TEST(KeilReader, NextLineAddressLooksAtTheFirstAddressOfEachLineOfTheFile)
{
    // In a.c line 5 comes back at 0x108 after line 6: only its first address counts, so line 6
    // has no later line. b.c's line 7 at 0x106 does not end a.c's lines.
    COmfWriter omf;
    omf.Source("a.c").Lines(0, {{0x100, 5}, {0x104, 6}, {0x108, 5}});
    omf.Source("b.c").Lines(0, {{0x106, 7}, {0x10A, 8}});
    CKeilReader reader = Parsed(omf.Bytes());
    CLineTable code;
    code.SetCodeTop(0x10F);
    // NOPs are one byte long and don't end a line as RET does, so the walk goes on to the code top
    // and gives 0x10F + 1 = 0x110.
    code.SetImage(std::vector<uint8_t>(0x110, 0x00));  // NOPs
    // fromLines is what the line items alone say, -1 if no later line of the file exists, and next
    // is the final answer, which falls back to walking the code. For 0x100 the first addresses in
    // a.c are 0x100 and 0x104, so both give 0x104.
    const struct {
        const char* name;
        int address;
        int fromLines;
        int next;
    } rows[] = {
        {"the next line of the file", 0x100, 0x104, 0x104},
        {"a line that comes back later", 0x104, -1, 0x110},
        {"the last line: the code is walked", 0x108, -1, 0x110},
        {"another file's lines", 0x106, 0x10A, 0x10A},
    };
    // LineItems holds indexes into Items, not the items themselves. The fifth one, at 0x10A, has
    // no row and is passed over.
    const std::vector<int>& lines = reader.LineItems();
    ASSERT_EQ(lines.size(), 5u);
    for (int item : lines) {
        const int address = reader.Items()[static_cast<size_t>(item)].offset;
        for (const auto& row : rows) {
            if (row.address == address) {
                EXPECT_EQ(reader.KeilNextLineOfFile(item), row.fromLines) << row.name;
                EXPECT_EQ(reader.KeilNextLineAddress(item, code), row.next) << row.name;
            }
        }
    }
    EXPECT_EQ(reader.KeilNextLineAddress(0, code), -1);  // a source name, no line item
}

TEST(KeilReader, FunctionsAndProcedures)
{
    const CKeilReader reader = Parsed(DemoFile());
    // A content record covers its offset up to offset + length - 4, both included. main's record
    // has length 10, so its range is 0x100 to 0x106; twice's has length 5 and covers 0x120 and
    // 0x121.
    const struct {
        const char* name;
        int address;
        int start;
        const char* function;
    } rows[] = {
        {"a content record's first byte", 0x100, 0x100, "main"},
        {"up to the offset plus the length less 4", 0x106, 0x100, "main"},
        {"between two content records", 0x107, -1, ""},
        {"the next record", 0x121, 0x120, "twice"},
        {"past the last", 0x122, -1, ""},
        {"outside the code space", 0x12345, -1, ""},
    };
    for (const auto& row : rows) {
        // Unlike the file name in KeilLineAt, the name is emptied on a miss, so the mark must be
        // gone in every row.
        QString name = "untouched";
        EXPECT_EQ(reader.KeilFunctionAt(row.address, name), row.start) << row.name;
        EXPECT_EQ(name, row.function) << row.name;
    }

    // Goes by the order of the records, not by addresses: the last procedure scope opened before
    // the item counts. The module scope in record 2 has another block type and gives no name.
    const struct {
        const char* name;
        int record;
        const char* procedure;
    } procedures[] = {
        {"before any procedure", 2, ""},
        {"after its scope", 4, "main"},
        {"after the end of its block: still the last one opened", 7, "main"},
        {"the next one", 13, "twice"},
    };
    for (const auto& row : procedures) {
        QString name = "untouched";
        // The query takes an item index, so the record number has to be converted first.
        reader.KeilProcedureOf(ItemOf(reader, row.record), name);
        EXPECT_EQ(name, row.procedure) << row.name;
    }
}

TEST(KeilReader, TypeQueries)
{
    const CKeilReader reader = Parsed(DemoFile());
    // The nine entries have the types 0x20 to 0x28. Codes below 0x20 are basic types without an
    // entry, and these, like types past the end, answer 0 to all three queries.
    const struct {
        const char* name;
        int type;
        int tag;
        int size;
        int base;
    } rows[] = {
        {"member list", 0x20, 0x20, 0, 0},           {"array", 0x22, 0x22, 16, kUChar},
        {"structure", 0x25, 0x25, 3, 0x21},          {"pointer", 0x28, 0x28, 3, 0x25},
        {"an entry without data", 0x26, 0x26, 0, 0}, {"a basic type code", kInt, 0, 0, 0},
        {"past the last entry", 0x29, 0, 0, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(reader.KeilTypeTag(row.type), row.tag) << row.name;
        EXPECT_EQ(reader.KeilTypeSize(row.type), row.size) << row.name;
        EXPECT_EQ(reader.KeilTypeBase(row.type), row.base) << row.name;
    }
    // Public symbols answer with their type; a local gives the same 0 as an unknown name.
    EXPECT_EQ(reader.KeilSymbolType("count"), kInt);
    EXPECT_EQ(reader.KeilSymbolType("s"), 0x25);
    EXPECT_EQ(reader.KeilSymbolType("i"), 0);  // a local
    EXPECT_EQ(reader.KeilSymbolType("absent"), 0);

    // The structure 0x25 names 0x20 as its member list, where a is at 0 and b at 2. The search
    // starts from a structure and follows neither a pointer nor a bare list.
    const struct {
        const char* name;
        int type;
        const char* member;
        int found;
        int offset;
        int memberType;
    } members[] = {
        {"first member", 0x25, "a", 1, 0, kInt},
        {"second member", 0x25, "b", 1, 2, kUChar},
        {"no such member", 0x25, "c", 0, -1, -1},
        {"an empty name", 0x25, "", 0, -1, -1},
        {"a member list is no structure", 0x20, "a", 0, -1, -1},
        {"nor is a pointer", 0x28, "a", 0, -1, -1},
    };
    for (const auto& row : members) {
        // Both outputs start at -1 and must still be -1 after a failed search, so a caller may not
        // read them unless the result is 1.
        int offset = -1;
        int memberType = -1;
        EXPECT_EQ(reader.KeilFindMember(row.type, row.member, offset, memberType), row.found)
            << row.name;
        EXPECT_EQ(offset, row.offset) << row.name;
        EXPECT_EQ(memberType, row.memberType) << row.name;
    }
}

TEST(KeilReader, MemberListsThatFindNothing)
{
    COmfWriter omf;
    // The first list holds the bytes of member a but claims a count of 0, and the count decides,
    // so the structure 0x21 finds nothing.
    omf.Types({MemberList({{0, kInt, "a"}}, 0), StructType(2, TypeEntry(0)),  // count 0
               StructType(2, TypeEntry(2)),                         // its member list is itself
               StructType(2, TypeEntry(9)),                         // no such entry
               ArrayType(4, kChar), StructType(2, TypeEntry(4))});  // an array as member list
    const CKeilReader reader = Parsed(omf.Bytes());
    // 0x20 and 0x24 are the list and the array that the structures refer to, so they are not asked
    // themselves.
    for (int type : {0x21, 0x22, 0x23, 0x25}) {
        int offset = -1;
        int memberType = -1;
        EXPECT_EQ(reader.KeilFindMember(type, "a", offset, memberType), 0) << type;
        EXPECT_EQ(offset, -1) << type;
    }
}

// ---- the style-3 symbol lookup ----

TEST(KeilReader, SymbolLookup)
{
    COmfWriter omf;
    // Here position and tag differ: the types 0x20 to 0x24 are an array, a member list, a
    // structure, a pointer and an entry with tag 0x26. TypeEntry(12) further down is 0x2C, which
    // no entry has.
    omf.Types({ArrayType(10, kUChar), MemberList({{0, kInt, "a"}}), StructType(4, TypeEntry(1)),
               PointerType(2, TypeEntry(2)), OtherType(0x26)})
        .Scope(kProcedure, "main")
        .Content(0, 0x100, QByteArray(16, '\0'))
        .Symbols(kLocal, {{kData, 0x10, kUChar, "i"}, {kData, 0x11, TypeEntry(0), "arr"}})
        .Scope(kProcedure, "twice")
        .Content(0, 0x200, QByteArray(16, '\0'))
        .Symbols(kLocal, {{kIdata, 0x12, kInt, "i"}})
        .Symbols(kPublic, {{kData, 0x30, kChar, "c"},
                           {kData, 0x31, kUChar, "uc"},
                           {kXdata, 0x100, kInt, "n"},
                           {kIdata, 0x80, kUInt, "u"},
                           {kData, 0x32, kLong, "l"},
                           {4, 0x40, kULong, "ul"},
                           {5, 0x44, kUChar, "five"},
                           {kXdata, 0x300, TypeEntry(0), "buf"},
                           {kData, 0x50, TypeEntry(2), "s"},
                           {kIdata, 0x60, TypeEntry(3), "p"},
                           {kData, 0x70, 1, "bit"},
                           {kData, 0x71, 8, "f"},
                           {kData, 0x72, TypeEntry(4), "t26"},
                           {kData, 0x73, TypeEntry(1), "list"},
                           {kData, 0x74, TypeEntry(12), "dangling"},
                           {0, 0x75, kInt, "seg0"},
                           {6, 0x76, kInt, "seg6"},
                           {9, 0x77, kInt, "dup"},
                           {kData, 0x78, kInt, "dup"}});
    const CKeilReader reader = Parsed(omf.Bytes());
    // Three program counters: inside main's 16 bytes, on the last byte of twice, and in the gap
    // between them. They decide which procedure's locals can be seen.
    constexpr int kInMain = 0x108;
    constexpr int kInTwice = 0x20F;
    constexpr int kNowhere = 0x180;
    // An empty symbol means not found. The second value is the memory space in the lookup's own
    // numbering: kData is stored as segment type 2 in the file but answered as 1. Both i rows use
    // one name, and the counter alone chooses 0x10 in main or 0x12 in twice.
    const struct {
        const char* name;
        int pc;
        SymbolInfo symbol;
    } rows[] = {
        {"c", kInMain, {1, 1, 0x30, SymbolInfo::kPlainTyped}},
        {"uc", kInMain, {1, 1, 0x31, SymbolInfo::kPlainTyped}},
        {"n", kInMain, {2, 3, 0x100, SymbolInfo::kPlainTyped}},
        {"u", kInMain, {2, 2, 0x80, SymbolInfo::kPlainTyped}},
        {"l", kInMain, {4, 1, 0x32, SymbolInfo::kPlainTyped}},
        {"ul", kInMain, {4, 4, 0x40, SymbolInfo::kPlainTyped}},
        {"five", kInMain, {1, 5, 0x44, SymbolInfo::kPlainTyped}},
        {"buf", kInMain, {10, 1, 0x300, SymbolInfo::kArray}},  // arrays always read internally
        {"s", kInMain, {2, 1, 0x50, SymbolInfo::kStruct}},
        {"p", kInMain, {2, 2, 0x60, SymbolInfo::kPointer}},
        {"bit", kInMain, {}},
        {"f", kInMain, {}},
        {"t26", kInMain, {}},
        {"list", kInMain, {}},
        {"dangling", kInMain, {}},
        {"seg0", kInMain, {}},
        {"seg6", kInMain, {}},
        {"dup", kInMain, {}},  // the first symbol of the name decides
        {"i", kInMain, {1, 1, 0x10, SymbolInfo::kPlainTyped}},
        {"i", kInTwice, {2, 2, 0x12, SymbolInfo::kPlainTyped}},
        {"i", kNowhere, {}},
        {"arr", kInMain, {}},  // a local must be a plain value
        {"absent", kInMain, {}},
    };
    for (const auto& row : rows) {
        // The name and the counter are printed together, since i occurs in several rows and the
        // name alone would not tell which one failed.
        EXPECT_EQ(reader.LookUpSymbol(row.name, row.pc), row.symbol) << row.name << " " << row.pc;
    }
}

// ---- damaged files ----

TEST(KeilReader, AFileCutShortKeepsTheItemsOfItsWholeRecords)
{
    const QByteArray file = DemoFile();
    // The items of the uncut file are the reference for each prefix below.
    const KeilItemTable whole = KeilReadItems(file);
    // Tries every length from the empty file to the whole one, so the cut falls once at each byte,
    // including inside headers.
    for (qsizetype size = 0; size <= file.size(); ++size) {
        // Records that end inside the prefix.
        int complete = 0;
        // Walks the records separately from the reader. With a size of 12, the first record takes
        // 3 + 8 = 11 bytes, so one record is complete and one byte of the next is left.
        for (qsizetype at = 0; at + 3 <= size;) {
            // The length is stored low byte first. The casts matter where char is signed: a byte
            // such as 0xFF would otherwise become -1 and spoil the sum.
            const int length = uint8_t(file[at + 1]) | (uint8_t(file[at + 2]) << 8);
            if (at + 3 + length > size) {
                break;
            }
            ++complete;
            at += 3 + length;
        }
        const KeilItemTable cut = KeilReadItems(file.left(size));
        KeilItemTable expected;
        KeilItemTable kept;
        for (const KeilItem& item : whole) {
            // Records count from 0, so the numbers below complete belong to the whole records and
            // the number complete itself to the one that was cut.
            if (item.index < complete) {
                expected.push_back(item);
            }
        }
        // A cut record may still give items from the bytes that are left. They are kept out of the
        // comparison, but none may have a higher number, which would mean that the reader went on
        // past the end.
        for (const KeilItem& item : cut) {
            if (item.index < complete) {
                kept.push_back(item);
            }
            EXPECT_LE(item.index, complete) << size;  // at most one partial record
        }
        EXPECT_EQ(DumpKeilItems(kept), DumpKeilItems(expected)) << size;
    }
}

TEST(KeilReader, LengthsAndCountsBeyondTheFileReadOnlyWhatIsThere)
{
    // The bytes are written by hand, because the headers and counts have to disagree with what
    // follows. In the first row the length claims 65535 bytes, but there is room for just one
    // entry of five, and one line comes out. The dump still shows the claimed length, not the
    // number of bytes read.
    const struct {
        const char* name;
        QByteArray file;
        const char* dump;
    } rows[] = {
        {"line entries claimed to 0xFFFF bytes",
         QByteArray::fromHex("22FFFF"
                             "0300"
                             "0001050000"),
         "#0 0x22 len 65535 line 0x100:5 \n"},
        {"a symbol's name past the end",
         QByteArray::fromHex("222000"
                             "0100"
                             "0230000CC8"
                             "6162"),
         "#0 0x22 len 32 public 2 0x30 0xc ab\n"},
        {"a member list of 0xFFFF members holding one",
         QByteArray::fromHex("200010"
                             "20FFFF"
                             "0100"
                             "04"
                             "01"
                             "78"),
         "#0 0x20 len 4096 type 0x20 members ffff000100040001x\n"},
        {"a scope name longer than its record",
         QByteArray::fromHex("100400"
                             "02"
                             "09"
                             "6D"
                             "00"
                             "100400"
                             "02"
                             "01"
                             "6E"
                             "00"),
         "#0 0x10 len 4 scope 2 m\n#1 0x10 len 4 scope 2 n\n"},
        {"lengths 0 and 1: the walk goes on 3 and 4 bytes further (a debug-items record too short "
         "for its def type reads def type 0 and has no symbols)",
         QByteArray::fromHex("060000"
                             "220100"
                             "00"
                             "240000"
                             "100400"
                             "02"
                             "01"
                             "6E"
                             "00"),
         "#0 0x6 len 0 content seg 0 at 0x0\n"
         "#2 0x24 len 0 source \n#3 0x10 len 4 scope 2 n\n"},
        {"a length cut off by the end of the file", QByteArray::fromHex("0605"),
         "#0 0x6 len 5 content seg 0 at 0x0\n"},
        {"a type tag above 0x28 ends the record",
         QByteArray::fromHex("200800"
                             "230000"
                             "29"
                             "230000"
                             "00"),
         "#0 0x20 len 8 type 0x23\n"},
        {"so does one below 0x20",
         QByteArray::fromHex("200700"
                             "1F"
                             "230000"
                             "0000"
                             "00"),
         ""},
    };
    // Where a name is longer than its record, the next record must still be found, because the
    // walk goes by the header's length and not by the counts inside. The row with the cut length
    // reads the absent high byte as 0, which gives length 5.
    for (const auto& row : rows) {
        EXPECT_EQ(DumpKeilItems(Parsed(row.file).Items()).toStdString(), row.dump) << row.name;
    }
}

TEST(KeilReader, TypesNamingThemselvesEndEveryQuery)
{
    COmfWriter omf;
    // 0x20 a pointer to itself, 0x21 a structure whose member list is itself, 0x22 a member list
    // whose member has the structure 0x23 as type, which lists it.
    omf.Types({PointerType(2, TypeEntry(0)), StructType(2, TypeEntry(1)),
               MemberList({{0, TypeEntry(3), "self"}}), StructType(2, TypeEntry(2))});
    const CKeilReader reader = Parsed(omf.Bytes());
    // The base is given as stored, here the pointer itself, without following it further.
    EXPECT_EQ(reader.KeilTypeBase(0x20), 0x20);
    int offset = -1;
    int type = -1;
    // A structure is not accepted as a member list, so the search in 0x21 stops at once.
    EXPECT_EQ(reader.KeilFindMember(0x21, "self", offset, type), 0);
    // Here the list 0x22 is a real one and holds self. The answer is the member's type, which is
    // the structure 0x23 again; the search does not go down into it.
    EXPECT_EQ(reader.KeilFindMember(0x23, "self", offset, type), 1);
    EXPECT_EQ(type, 0x23);
}

// ---- loading ----

class KeilLoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_project.directory = m_dir.path() + "/";
        m_project.name = "demo";
    }
    QTemporaryDir m_dir;
    DebugProject m_project;
    CKeilReader m_reader;
};

TEST_F(KeilLoadTest, ReadsTheProjectsObjectFileWhateverItsLetterCase)
{
    // The name on disk is in capitals while the project says demo, so on a file system that keeps
    // case apart the file can be found just by a search that ignores case.
    ASSERT_TRUE(KorvanTest::WriteFile(m_dir.filePath("DEMO.EXE"), DemoFile()));
    ASSERT_EQ(m_reader.KeilLoad(m_project), 1);
    EXPECT_EQ(DumpKeilItems(m_reader.Items()).toStdString(), kDemoDump);

    // Missing: -1, and the table stays.
    m_project.name = "absent";
    // A failed load must not empty the table: the items of the earlier load are still there, and
    // it takes Clear to drop them along with the list of line items.
    EXPECT_EQ(m_reader.Load(m_project), -1);
    EXPECT_EQ(m_reader.Items().size(), Parsed(DemoFile()).Items().size());
    m_reader.Clear();
    EXPECT_TRUE(m_reader.Items().empty());
    EXPECT_TRUE(m_reader.LineItems().empty());
}

TEST_F(KeilLoadTest, SourceNamesTakeTheProjectsSpelling)
{
    COmfWriter omf;
    // One line entry for each source, so that the four names can be read back in order from the
    // line items.
    omf.Source("MAIN.C").Lines(0, {{0, 1}}).Source("UTIL.C").Lines(0, {{1, 2}});
    omf.Source("GONE.C").Lines(0, {{2, 3}}).Source("LIB\\X.C").Lines(0, {{3, 4}});
    ASSERT_TRUE(KorvanTest::WriteFile(m_dir.filePath("demo.exe"), omf.Bytes()));
    // This source is missing from the project's list but lies in its directory, so the spelling
    // for UTIL.C can come from the disk alone.
    ASSERT_TRUE(KorvanTest::WriteFile(m_dir.filePath("Util.c"), "int x;\n"));
    m_project.sources = {"Main.c", "C:\\elsewhere\\Other.c"};
    ASSERT_EQ(m_reader.KeilLoad(m_project), 1);
    QStringList files;
    for (int item : m_reader.LineItems()) {
        files << m_reader.Items()[static_cast<size_t>(item)].file;
    }
    // MAIN.C takes the spelling of the project's list and UTIL.C that of the file on disk. The
    // other two match neither and come out in lower case, with the folder kept.
    EXPECT_EQ(files, (QStringList{"Main.c", "Util.c", "gone.c", "lib\\x.c"}));
}

TEST_F(KeilLoadTest, AFifoInPlaceOfTheFileFailsWithoutWaiting)
{
    // mkfifo and open take the path as bytes in the encoding of the file system, not as a QString.
    const QByteArray fifo = QFile::encodeName(m_dir.filePath("demo.exe"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // Opening a FIFO for reading normally waits until someone opens it for writing. The load runs
    // on its own thread so that the test can notice such a wait instead of hanging with it.
    auto load = std::async(std::launch::async, [&] { return m_reader.KeilLoad(m_project); });
    if (load.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        // Records the failure without leaving the test, because the blocked thread still has to be
        // released.
        ADD_FAILURE() << "blocked opening a FIFO";
        // The future of std::async waits for its thread when destroyed, so leaving now would hang.
        // Opening the write end lets the blocked open return. O_NONBLOCK makes this attempt fail
        // at once while no reader is there, and the loop then tries again.
        while (load.wait_for(std::chrono::milliseconds(20)) == std::future_status::timeout) {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    // The load must give up with -1, the same answer as for a missing file.
    EXPECT_EQ(load.get(), -1);
}

}  // namespace
