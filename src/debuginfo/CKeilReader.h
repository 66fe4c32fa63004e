#pragma once

#include "debuginfo/CSymbolLookup.h"
#include "debuginfo/IDebugReader.h"
#include "debuginfo/IKeilTypes.h"
#include "debuginfo/KeilItem.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

class CLineTable;

// Reader of the absolute OMF-51 object file the KEIL toolchain leaves as
// <project directory><project name>.exe: the item table (see KeilRecords.h) and the queries of
// the line-table builder, the symbol lookup and the watch evaluation, each answering from
// indexes built at load with the result a scan of the table in item order would give.
//
// Threads: loaded on the user-interface thread while no worker runs; the queries only read and
// may run on the sequencer worker as well.
class CKeilReader : public IDebugReader, public ISymbolSource, public IKeilTypes {
public:
    // Reads the project's object file: 1, or -1 when it cannot be opened (nothing is shown; the
    // previous table stays).
    int KeilLoad(const DebugProject& project);
    // Replaces the table with the items of a file's bytes.
    void KeilParse(QByteArrayView file);
    const KeilItemTable& Items() const { return m_items; }
    // Item numbers of the line items (debug items of def type 3), in table order.
    const std::vector<int>& LineItems() const { return m_lineItems; }

    // ---- line table ----
    // The greatest line at the address (exact 1), or else at the greatest line-item address below
    // it (exact 0; address 0 when there is none), and its file; 0 with the file untouched when no
    // line item has the address taken.
    int KeilLineAt(int address, QString& file, int& exact) const;
    // Where the code of a line item ends: the smallest address above its own among the first
    // addresses of the lines of its file; without one, the end of a walk through the code image
    // by instruction lengths from the item's address. -1 for an item that is no line item.
    int KeilNextLineAddress(int item, const CLineTable& code) const;
    // The same from the line items alone: -1 when the file has no later line (or no such item).
    int KeilNextLineOfFile(int item) const;
    // Start of the first content record (in item order) whose code holds the address, with the
    // name of the procedure scope last opened before it; -1 and an empty name when none does.
    int KeilFunctionAt(int address, QString& name) const;
    // Name of the last procedure scope opened among items 0 ... item; empty when none.
    void KeilProcedureOf(int item, QString& name) const;

    // ---- IKeilTypes ----
    int KeilSymbolType(const QString& name) const override;
    int KeilTypeTag(int type) const override;
    int KeilTypeSize(int type) const override;
    int KeilTypeBase(int type) const override;
    int KeilFindMember(int type, const QString& member, int& offset,
                       int& memberType) const override;

    // ---- ISymbolSource ----
    // Symbols in item order: a public one by name, a local one only when its procedure is the
    // function holding the program counter. See KeilSymbols.cpp for what each type gives.
    SymbolInfo LookUpSymbol(const QString& name, int programCounter) const override;

    // ---- IDebugReader ----
    void Clear() override;
    int Load(const DebugProject& project) override { return KeilLoad(project); }
    void BuildLineTable(CLineTable& table) override;

private:
    struct AddressLine {
        int32_t address;
        int32_t line;  // the greatest line there
        QString file;  // of the first line item with that line
    };
    struct Content {
        int32_t start;
        int32_t end;    // inclusive
        int procedure;  // item number of the procedure scope, or -1
    };
    // Addresses start ... end (inclusive) belong to m_contents[content].
    struct FunctionSegment {
        int32_t start;
        int32_t end;
        int content;
    };

    void BuildIndexes();
    void BuildLineIndexes();
    void BuildFunctionIndex();
    const AddressLine* LineAtAddress(int address) const;
    const KeilItem* TypeEntry(int type) const;
    const Content* ContentAt(int address) const;
    QString ScopeNameOf(int procedure) const;

    KeilItemTable m_items;
    std::vector<int> m_lineItems;
    std::vector<int> m_typeEntries;  // item number of type entry k
    std::vector<int> m_procedureOf;  // item -> last procedure scope at or before it, or -1
    QHash<QString, int> m_firstPublic;
    std::vector<AddressLine> m_lineByAddress;  // sorted by address
    // File -> the first address of each of its lines, sorted.
    QHash<QString, std::vector<int32_t>> m_lineStarts;
    std::vector<Content> m_contents;                  // in item order
    std::vector<FunctionSegment> m_functionSegments;  // disjoint, sorted by address
};
