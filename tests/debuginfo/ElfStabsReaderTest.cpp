// The ELF/stabs reader on files made by the GNU assembler from tests/fixtures/debuginfo/stabs:
// what it reads of them (against a stored dump), its answers on the cases the toolchain's layout
// produces, and damaged copies of the same files read within their bytes.
#include "DebugInfoDump.h"
#include "StabsFixture.h"
#include "TestEnvironment.h"
#include "debuginfo/CDebugInfo.h"
#include "debuginfo/CElfStabsReader.h"
#include "debuginfo/ElfStabsFile.h"
#include "seam/CHeadlessUi.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <sys/stat.h>

namespace {

const QString kDumpPath = QStringLiteral(KORVAN_FIXTURES "/debuginfo/stabs/program.dump");

// Prints the raw fields in the order the reader holds them, so a changed order alters the dump as
// much as a changed value. Strings and names are appended outside the format, where a percent sign
// in them has no effect.
QString DumpStabs(const CElfStabsReader& reader)
{
    QString out;
    for (const StabEntry& e : reader.Stabs()) {
        out += QString::asprintf("#%d type=0x%x other=%u desc=%u value=0x%x strx=%u ", e.index,
                                 e.n_type, e.n_other, e.n_desc, e.n_value, e.n_strx) +
               e.string + "\n";
    }
    for (const ElfSymbol& s : reader.Symbols()) {
        out += s.name + QString::asprintf(" value=0x%x size=%u info=0x%x shndx=0x%x\n", s.st_value,
                                          s.st_size, s.st_info, s.st_shndx);
    }
    return out;
}

// Hands the reader a view of the bytes, not a copy. The tests pass temporaries such as
// m_bytes.left(size) and use the tables afterwards, so the tables must not point into the bytes.
ElfStabsTables Read(const QByteArray& bytes)
{
    return ReadElfStabs(
        {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())});
}

// Writes the high byte first, as the reader expects: 0x1234 becomes 12 34. Bits above the lower 16
// are dropped, and both positions must already exist in the array.
void PutU16(QByteArray& bytes, qsizetype at, uint32_t value)
{
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value);
}

void PutU32(QByteArray& bytes, qsizetype at, uint32_t value)
{
    PutU16(bytes, at, value >> 16);
    PutU16(bytes, at + 2, value & 0xFFFF);
}

// Reads a big-endian word. The cast to uint8_t matters where char is signed: a byte of 0xFF would
// otherwise be widened to -1 and set the bits above it.
uint32_t U32(const QByteArray& bytes, qsizetype at)
{
    uint32_t value = 0;
    for (int k = 0; k < 4; ++k) {
        value = (value << 8) | static_cast<uint8_t>(bytes[at + k]);
    }
    return value;
}

// program.s assembled into program.exe and program.hex, loaded as a Classic-style session does.
class ElfStabsProgram : public testing::Test {
protected:
    // Assembles the same source twice, once for the debug information and once for the code image,
    // then loads both through CDebugInfo. The assembling helpers return an error text, so an empty
    // string means success.
    void SetUp() override
    {
        m_ui.SetErrorSink([](const QString&) {});
        const QString dir = m_dir.path();
        ASSERT_EQ("", StabsTest::AssembleStabs("program", dir, "program.exe").toStdString());
        ASSERT_EQ("", StabsTest::Assemble8051("program", dir, "program.hex").toStdString());
        m_project.compilerStyle = kStyleClassic;
        m_project.directory = dir + "/";
        m_project.name = "program";
        m_project.hexFileName = "program.hex";
        // Registered before the load and under the project's own style, so that LoadDebugInfo
        // fills m_reader, which the tests then question directly.
        m_info.SetReader(kStyleClassic, &m_reader);
        ASSERT_EQ(1, m_info.LoadDebugInfo(m_project));
        // The untouched bytes of the object file; tests that damage or shorten it work on copies.
        m_bytes = KorvanTest::ReadFile(m_dir.filePath("program.exe"));
        ASSERT_FALSE(m_bytes.isEmpty());
    }

    // Declared first and so destroyed last, after the objects that were given paths inside it.
    QTemporaryDir m_dir;
    CHeadlessUi m_ui;
    CDebugInfo m_info{m_ui};
    // The callable supplies the stack pointer. Its fixed 0x40 is what puts the parameter "v" at
    // 0x40 - 3 = 0x3D in the watch test.
    CElfStabsReader m_reader{[] { return 0x40; }};
    DebugProject m_project;
    QByteArray m_bytes;
};

TEST_F(ElfStabsProgram, MatchesStoredDump)
{
    const QString dump = "# stabs and symbols\n" + DumpStabs(m_reader) + "# line table\n" +
                         DumpLineTable(m_info.Lines());
    // With this variable set the run rewrites the stored dump instead of comparing with it, and
    // reports itself as skipped so that it does not pass for a comparison.
    if (qEnvironmentVariableIsSet("KORVAN_UPDATE_DUMPS")) {
        ASSERT_TRUE(KorvanTest::WriteFile(kDumpPath, dump.toUtf8()));
        GTEST_SKIP() << "dump written to " << kDumpPath.toStdString();
    }
    EXPECT_EQ(QString::fromUtf8(KorvanTest::ReadFile(kDumpPath)).toStdString(), dump.toStdString());
}

TEST_F(ElfStabsProgram, LinesOfTheToolchainsLayout)
{
    const struct {
        const char* name;
        uint32_t address;
        QString file;
        int line;
        int exact;
    } rows[] = {
        {"assembler line at its address", 0x0003, "start.asm", 5, 1},
        {"C line at its start", 0x0010, "main.c", 10, 1},
        {"address inside a C line", 0x0011, "main.c", 10, 0},
        {"two lines at one address: the second", 0x0013, "main.c", 12, 1},
        {"line of the second function", 0x001D, "main.c", 21, 1},
        {"inside a line of the second function", 0x001F, "main.c", 21, 0},
        // An assembler line answers only at its own address; the walk then runs to the end.
        {"inside an assembler line", 0x0001, "main.c", -1, 7},
    };
    for (const auto& r : rows) {
        QString file;
        // Starts at a marker that a successful lookup replaces by 0 or 1. The last row still
        // expects 7: a failed lookup leaves exact alone, although it has changed file on its way.
        int exact = 7;
        EXPECT_EQ(r.line, m_reader.StabLineAt(r.address, file, exact)) << r.name;
        EXPECT_EQ(r.file, file) << r.name;
        EXPECT_EQ(r.exact, exact) << r.name;
        // The table built from the stabs answers the same.
        if (r.exact == 1) {
            // Overwrites file and exact, so it has to follow the checks of the reader's own
            // answers.
            EXPECT_EQ(r.line, m_info.Lines().FindLine(static_cast<int>(r.address), file, exact))
                << r.name;
        }
    }

    QString name = "x";
    m_reader.StabFunctionName(5, name);  // main.c line 10, after N_FUN "main:F(0,1)"
    EXPECT_EQ("main", name);
    m_reader.StabFunctionName(20, name);
    EXPECT_EQ("twice", name);
    // The variable still holds "twice" here, so the empty result shows that the call clears it
    // when no function precedes the line.
    m_reader.StabFunctionName(1, name);  // start.asm: no function before it
    EXPECT_EQ("", name);
    // Language 2 marks a line of start.asm and 1 a line of main.c.
    EXPECT_EQ(2, m_reader.StabLineLanguage(1));
    EXPECT_EQ(1, m_reader.StabLineLanguage(5));
    EXPECT_EQ(0x1D, m_reader.StabLineAddress(20));
    EXPECT_EQ(0x20, m_reader.StabNextLineAddress(20, m_info.Lines()));
    // The function "twice" starts at 0x1C, not at its first listed line at 0x1D, hence 0x1F - 0x1C
    // = 3.
    EXPECT_EQ(3, m_info.Lines().FunctionOffsetOf(0x1F));
}

TEST_F(ElfStabsProgram, WatchSymbols)
{
    // An empty expected value means that the name is not found. The two register rows mark the
    // limit of the function's range, which includes its end: 0x1C + 5 = 0x21 still answers, 0x22
    // no longer does.
    const struct {
        const char* name;
        const char* symbol;
        int programCounter;
        SymbolInfo expected;
    } rows[] = {
        {"data global", "counter", 0x10, {2, 1, 0x30, SymbolInfo::kPlainTyped}},
        {"xdata global", "total", 0x10, {4, 3, 0x100, SymbolInfo::kPlainTyped}},
        {"global without size", "ext", 0x10, {}},
        {"parameter below the stack pointer", "v", 0x1D, {1, 1, 0x40 - 3, SymbolInfo::kPlainTyped}},
        {"register variable at its function's end",
         "r",
         0x1C + 5,
         {1, 1, 6, SymbolInfo::kPlainTyped}},
        {"register variable outside its function", "r", 0x1C + 6, {}},
        {"parameter in another function", "v", 0x10, {}},
        // A program with C lines does not fall back on the ELF symbols.
        {"function name", "main", 0x10, {}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.expected, m_reader.LookUpSymbol(r.symbol, r.programCounter)) << r.name;
    }
}

TEST_F(ElfStabsProgram, AnAssemblerOnlyProgramsWatchesUseTheElfSymbols)
{
    ASSERT_EQ("", StabsTest::AssembleStabs("labels", m_dir.path(), "labels.o").toStdString());
    // Loads over the program read in SetUp; the 4 stabs checked next, where the program had 23,
    // show that the tables are replaced and not extended.
    ASSERT_EQ(1, m_reader.ElfStabsLoad(m_dir.filePath("labels.o")));
    EXPECT_EQ(4, m_reader.Stabs().size());
    EXPECT_EQ((SymbolInfo{1, 1, 0x20, SymbolInfo::kPlainTyped}), m_reader.LookUpSymbol("flag", 0));
    EXPECT_EQ((SymbolInfo{1, 1, 0, SymbolInfo::kPlainTyped}), m_reader.LookUpSymbol("loop", 0));
    EXPECT_FALSE(m_reader.LookUpSymbol("blink", 0).Found());
}

TEST_F(ElfStabsProgram, TheStabSectionIsFoundWhetherItsNameIsSharedOrNot)
{
    // GNU as names .stab by the tail of ".rela.stab" when the stabs carry a relocation (the
    // extern_value of program.s) and by a name of its own otherwise (labels.s).
    ASSERT_EQ("", StabsTest::AssembleStabs("labels", m_dir.path(), "labels.o").toStdString());
    const QByteArray labels = KorvanTest::ReadFile(m_dir.filePath("labels.o"));
    // The leading NUL in the pattern demands a name of its own, since in ".rela.stab" the
    // character before ".stab" is an "a". The length 6 keeps the closing NUL in the pattern. Both
    // checks are premises: without them the counts below would not cover the two layouts.
    ASSERT_FALSE(m_bytes.contains(QByteArray(".stab\0", 6).prepend('\0')));
    ASSERT_TRUE(labels.contains(QByteArray(".stab\0", 6).prepend('\0')));
    EXPECT_EQ(23, Read(m_bytes).stabs.size());
    EXPECT_EQ(4, Read(labels).stabs.size());
}

TEST_F(ElfStabsProgram, AHeaderEntryCountOfZeroLeavesTheStabTableEmpty)
{
    const QString object = m_dir.filePath("program.exe");
    ASSERT_EQ("", StabsTest::SetStabCount(object, 0).toStdString());
    ASSERT_EQ(1, m_reader.ElfStabsLoad(object));
    EXPECT_TRUE(m_reader.Stabs().empty());
    // The symbols do not depend on the stab count, so they stay and answer for "counter" below:
    // {1, 1, 0x30}, where its stab gave {2, 1, 0x30}.
    EXPECT_EQ(5, m_reader.Symbols().size());
    QString file;
    int exact = 0;
    EXPECT_EQ(-1, m_reader.StabLineAt(0x10, file, exact));
    // Without a C line the watches fall back on the ELF symbols.
    EXPECT_EQ((SymbolInfo{1, 1, 0x30, SymbolInfo::kPlainTyped}),
              m_reader.LookUpSymbol("counter", 0x10));
}

TEST_F(ElfStabsProgram, AFileThatCannotBeOpenedEmptiesTheTables)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("dir.exe"));
    const QString fifo = m_dir.filePath("fifo.exe");
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here, so
    // a reader that simply opened the path would hang.
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(fifo).constData(), 0600));
    for (const QString& path : {m_dir.filePath("missing.exe"), m_dir.filePath("dir.exe"), fifo}) {
        // Fills the tables again for each path; otherwise they would already be empty and the
        // checks after the failed load would hold trivially.
        ASSERT_EQ(1, m_reader.ElfStabsLoad(m_dir.filePath("program.exe")));
        // Runs on another thread so that the wait below can time out and report a blocked load as
        // a failure.
        auto load = std::async(std::launch::async, [&] { return m_reader.ElfStabsLoad(path); });
        ASSERT_EQ(std::future_status::ready, load.wait_for(std::chrono::seconds(5)))
            << path.toStdString();
        EXPECT_EQ(-1, load.get()) << path.toStdString();
        EXPECT_TRUE(m_reader.Stabs().empty());
        EXPECT_TRUE(m_reader.Symbols().empty());
    }
    EXPECT_TRUE(m_ui.Messages().isEmpty());
}

TEST_F(ElfStabsProgram, FieldsAreBigEndianAndTheNameTableIsFoundByItsContents)
{
    QByteArray bytes = m_bytes;
    bytes[5] = 1;               // EI_DATA: little-endian
    PutU16(bytes, 50, 0xFFFF);  // e_shstrndx
    // Both changed header fields must be ignored: 0xFFFF is no usable section index, and a reader
    // that obeyed the byte-order mark would swap every number.
    const ElfStabsTables tables = Read(bytes);
    ASSERT_EQ(23, tables.stabs.size());
    EXPECT_EQ("twice:F(0,1)", tables.stabs[15].string);
    // This is -3 as an unsigned 32-bit number. The next check covers the 16-bit field: 43 is
    // 0x002B, and swapped bytes would give 0x2B00, or 11008.
    EXPECT_EQ(0xFFFFFFFDu, tables.stabs[16].n_value);
    EXPECT_EQ(43u, tables.stabs[13].n_desc);
}

TEST_F(ElfStabsProgram, StringsAreCutAt499Characters)
{
    const QString name = QString(600, 'n');
    const QString source = ".stabs \"" + name + ":G(0,1)\",0x20,0,11,0x30\n";
    ASSERT_EQ("", StabsTest::AssembleStabsText(source.toLatin1(), "long", m_dir.path(), "long.o")
                      .toStdString());
    const ElfStabsTables tables = Read(KorvanTest::ReadFile(m_dir.filePath("long.o")));
    ASSERT_EQ(1, tables.stabs.size());
    // The whole string has 607 characters, so the cut falls inside the run of "n" and the type
    // suffix is lost.
    EXPECT_EQ(name.left(499), tables.stabs[0].string);
}

// Every prefix of the file: entries are those of the whole file as far as they fit, strings at
// most cut short.
TEST_F(ElfStabsProgram, ATruncatedFileGivesWhatItHolds)
{
    const ElfStabsTables whole = Read(m_bytes);
    for (qsizetype size = 0; size < m_bytes.size(); ++size) {
        const ElfStabsTables part = Read(m_bytes.left(size));
        // Must come before the loop, which uses the indexes of the shortened table on the whole
        // one.
        ASSERT_LE(part.stabs.size(), whole.stabs.size()) << size;
        for (size_t k = 0; k < part.stabs.size(); ++k) {
            const StabEntry& a = part.stabs[k];
            const StabEntry& b = whole.stabs[k];
            ASSERT_EQ(std::tie(a.index, a.n_type, a.n_desc, a.n_value, a.n_strx),
                      std::tie(b.index, b.n_type, b.n_desc, b.n_value, b.n_strx))
                << size;
            // A string that runs into the end of the file may be cut anywhere, even to nothing,
            // but must not contain other characters.
            ASSERT_TRUE(b.string.startsWith(a.string)) << size;
        }
        ASSERT_LE(part.symbols.size(), whole.symbols.size()) << size;
    }
}

TEST_F(ElfStabsProgram, DamagedFieldsAreReadWithinTheFile)
{
    // Offset 32 of the ELF header holds the file position of the section headers.
    const uint32_t sectionHeaders = U32(m_bytes, 32);
    // A section header takes 40 bytes, with the type at offset 4, the file position at 16 and the
    // size at 20; header(4, 16) is thus 176 bytes into the section headers.
    auto header = [&](int section, int field) { return sectionHeaders + 40 * section + field; };
    // Entries take 12 bytes, and number 0 is the header entry, whose field at offset 6 is the stab
    // count. The reader leaves it out of its table, so entry 1 in the file is stabs[0] in the
    // result.
    auto stabAt = [&](const QByteArray& b, int entry) {
        return U32(b, header(4, 16)) + 12 * entry;
    };
    // Sections of program.o: 4 .stab, 6 .stabstr, 7 .symtab, 9 .shstrtab (see readelf -S).
    const struct {
        const char* name;
        std::function<void(QByteArray&)> damage;
        // The header's count and the section's size both limit the table: with either one raised
        // to its maximum, the other still gives 23.
        size_t stabs;
        size_t symbols;
        int entry;  // whose string is checked
        // An offset outside the string table gives an empty string. Where the final NUL is
        // overwritten by "x", the last string ends with the section instead, so "main.c" reads as
        // "main.cx".
        const char* string;
    } rows[] = {
        {"huge section count", [](QByteArray& b) { PutU16(b, 48, 0xFFFF); }, 23, 5, 0, "start.asm"},
        {"section headers beyond the file", [](QByteArray& b) { PutU32(b, 32, 0xFFFFFFF0); }, 0, 0,
         -1, nullptr},
        {"huge stab count", [&](QByteArray& b) { PutU16(b, stabAt(b, 0) + 6, 0xFFFF); }, 23, 5, 22,
         ""},
        {"stab section longer than the file",
         [&](QByteArray& b) { PutU32(b, header(4, 20), 0xFFFFFFFF); }, 23, 5, 15, "twice:F(0,1)"},
        {"stab section beyond the file",
         [&](QByteArray& b) { PutU32(b, header(4, 16), 0x7FFFFFFF); }, 0, 5, -1, nullptr},
        {"string offset beyond .stabstr",
         [&](QByteArray& b) { PutU32(b, stabAt(b, 1), 0xFFFFFFFF); }, 23, 5, 0, ""},
        {"string table without its last NUL",
         [&](QByteArray& b) { b[U32(b, header(6, 16)) + U32(b, header(6, 20)) - 1] = 'x'; }, 23, 5,
         18, "main.cx"},
        {"symbol table beyond the file",
         [&](QByteArray& b) { PutU32(b, header(7, 16), 0x7FFFFFF0); }, 23, 0, 0, "start.asm"},
        {"no section-name table", [&](QByteArray& b) { PutU32(b, header(9, 4), 1); }, 0, 0, -1,
         nullptr},
    };
    for (const auto& r : rows) {
        // Each row starts from a fresh copy, so that damage does not add up.
        QByteArray bytes = m_bytes;
        r.damage(bytes);
        const ElfStabsTables tables = Read(bytes);
        EXPECT_EQ(r.stabs, tables.stabs.size()) << r.name;
        EXPECT_EQ(r.symbols, tables.symbols.size()) << r.name;
        // EXPECT lets a row continue after a wrong count, so the index is checked before use; -1
        // marks the rows that expect no stabs.
        if (r.entry >= 0 && static_cast<size_t>(r.entry) < tables.stabs.size()) {
            EXPECT_EQ(r.string, tables.stabs[static_cast<size_t>(r.entry)].string) << r.name;
        }
    }
}

}  // namespace
