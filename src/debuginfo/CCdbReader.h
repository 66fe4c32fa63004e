#pragma once

#include "debuginfo/CdbIndex.h"
#include "debuginfo/CdbRecord.h"
#include "debuginfo/DebugProject.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string_view>

class CCdbSourceNames;
class IUserInterface;

// Reader of the .cdb text debug file written by the New-style (SDCC) toolchain: keeps the L, S
// and T records the debugger uses, in file order, and answers the queries of the line-table
// builder and the watch evaluator. Queries are read-only and answer "not found" on an empty table.
// User-interface thread only.
class CCdbReader {
public:
    explicit CCdbReader(IUserInterface& ui);

    // Reads <directory><name>.cdb. 1 on success; -1 (after the message "cannot read cdb file.")
    // when the file cannot be opened, with the previous table kept.
    int CdbLoad(const DebugProject& project);
    // Replaces the table with the records of a text; `sources` is the project's source list,
    // which decides whether L:A records are kept. With `names`, the file names of line records
    // become the project sources they stand for (paths relative to the project directory).
    void CdbParse(std::string_view text, const QStringList& sources,
                  const CCdbSourceNames* names = nullptr);
    // The sources behind the debug file names of a project's build (its link record read).
    static CCdbSourceNames SourceNamesOf(const DebugProject& project);

    const CdbTable& Table() const { return m_table; }
    const CCdbIndex& Index() const { return m_index; }

    // The address field of record i; -1 when there is no record i.
    int64_t CdbRecordAddress(int index) const;
    // The line at an address: exact when a line record has that address, else the line of the
    // nearest line-record address below it. 0 (file untouched) when there is none.
    int CdbLineAt(uint32_t address, QString& file, int& exact) const;
    // 1 for a C line record, 2 otherwise.
    int CdbLanguageOf(int index) const;
    // End address of the function (its first L:XG record, else the L:XF of a static one), or -1.
    int64_t CdbFunctionEnd(const QString& name) const;
    // Start address of the first function (L:G order) whose range holds the address, its name in
    // `name`; -1 and an empty name when none does.
    int64_t CdbFunctionAt(uint32_t address, QString& name) const;
    // Type tests on the first global symbol (S:G) of that name; 1 or 0.
    int CdbIsStruct(const QString& name) const;
    int CdbIsPointerToStruct(const QString& name) const;
    int CdbIsArray(const QString& name) const;
    int CdbArrayElementType(const QString& name, QString& text) const;
    int CdbStructNameOf(const QString& name, QString& text) const;
    // Offset and type text ("SI", "DG,SC", "STtag"...) of a member of the first T record with
    // that tag; 1 when found, else 0.
    int CdbFindMember(const QString& tag, const QString& member, int& offset, QString& type) const;
    // 1 when an L:L record names this local.
    int CdbIsLocal(const QString& name) const;

    // For the line-table builder, where the code of line record i ends: among the line records
    // of the same file, the address of the first one carrying the smallest Line (below 0xFFFF)
    // greater than the greatest Line at record i's address; -1 when there is none (the builder
    // then walks the code image). Line numbers of other files say nothing about this file's code:
    // a program of several modules would lose the lines of all but its first module.
    int64_t CdbNextLineRecordAddress(int index) const;

private:
    const CdbRecord* FirstSymbol(const QString& name) const;

    IUserInterface& m_ui;
    CdbTable m_table;
    CCdbIndex m_index;
};
