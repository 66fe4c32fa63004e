#pragma once

#include "debuginfo/ValueType.h"
#include "link/ITargetViews.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

class CCdbReader;
class IKeilTypes;

// What a symbol lookup tells of a name: its byte size, its memory area (1 internal RAM read
// directly, 2 internal RAM read indirectly, 3 external RAM; 4 and 5 other spaces of the KEIL
// tools), its address in that area, and its kind.
struct SymbolInfo {
    enum Kind {
        kNotFound = 0x00,
        kPlain = 0x05,       // a plain value (CDB)
        kPlainTyped = 0x51,  // a plain value (KEIL and ELF/stabs readers)
        kArray = 0x22,
        kStruct = 0x25,
        kPointer = 0x28,
    };
    int size = 0;
    int area = 0;
    int address = 0;
    int kind = kNotFound;

    bool Found() const { return kind != kNotFound; }
    bool operator==(const SymbolInfo&) const = default;
};

// The symbol lookup of a reader other than the CDB one (ELF/stabs for the Classic style, OMF-51
// for KEIL). Read-only over loaded tables; called from the sequencer worker and the
// user-interface thread.
class ISymbolSource {
public:
    virtual ~ISymbolSource() = default;
    virtual SymbolInfo LookUpSymbol(const QString& name, int programCounter) const = 0;
};

// Resolves a watch expression's name to a place in target memory, by the compiler style of the
// session: the CDB records for the New style, a plugged-in ISymbolSource for the other two
// (without one, nothing is found).
//
// The program counter of the last stop decides which locals are in scope; it comes from a
// function the debugger provides, which must be safe to call from any thread (it reads the
// debugger's atomic program counter).
//
// Threads: LookUp and LocateVariable run on the sequencer worker ("Display", "SetValue") and on
// the user-interface thread (the watch window), and only read the tables. The tables are loaded,
// and the style and sources set, on the user-interface thread while no worker runs.
class CSymbolLookup : public IVariableLocator {
public:
    using ProgramCounter = std::function<int()>;

    CSymbolLookup(const CCdbReader& cdb, ProgramCounter programCounter);

    // A CompilerStyle; kStyleNew until set.
    void SetCompilerStyle(int style) { m_style = style; }
    int CompilerStyle() const { return m_style.load(); }
    // The lookup of kStyleClassic or kStyleKeil, owned by the caller; null takes it away.
    void SetSource(int compilerStyle, const ISymbolSource* source);
    // The KEIL reader's type queries, which the member and element evaluation of that style
    // walks; owned by the caller, null takes them away.
    void SetKeilTypes(const IKeilTypes* types) { m_keilTypes = types; }
    const IKeilTypes* KeilTypes() const { return m_keilTypes; }

    const CCdbReader& Cdb() const { return m_cdb; }

    // The register bank of the last stop (PSW bits 3 and 4), for values held in registers; bank
    // 0 until set. Safe to call from any thread, like the program counter's.
    void SetRegisterBank(std::function<int()> bank) { m_bank = std::move(bank); }
    int RegisterBank() const { return m_bank ? m_bank() : 0; }

    // The symbol of a name by the current style; kind kNotFound when there is none.
    SymbolInfo LookUp(const QString& name) const;
    // Where a name of the New style lives and what type it has: a local of the function at the
    // program counter (register or memory), a file-static of that function's module, then a
    // global. Nothing when none is known or its area cannot be read.
    std::optional<TypedPlace> ResolveCdb(const QString& name) const;
    // The emulator read of a typed place: area 1 (internal), 3 (external) or 4 (code), the
    // address and size; registers read the current bank, a bit the byte that holds it.
    std::optional<VariableLocation> LocationOf(const TypedPlace& place) const;
    // The sequencer command that writes a value the user typed to a typed place
    // ("WriteBytes,<area>,<address>,<bytes>"): the text is read by the place's type (`hexColumn`:
    // digits without "0x" are hexadecimal). A bit is written within its byte, whose bytes as last
    // read are `current`. Nothing, with the reason in `error`, for a text that does not parse or
    // fit, or a place that cannot be written.
    std::optional<QString> WriteCommand(const TypedPlace& place, const QString& text,
                                        bool hexColumn, const QByteArray& current,
                                        QString* error) const;

    // A member of the structure with this tag: its offset and type.
    struct Member {
        int offset = 0;
        ValueType type;
    };
    std::optional<Member> MemberOf(const QString& tag, const QString& member) const;
    // The members of a structure in their order, by name.
    QStringList MemberNames(const QString& tag) const;
    // Address, size and area of a found symbol; nothing when it is not found.
    std::optional<VariableLocation> LocateVariable(const QString& name) const override;

private:
    // Records in file order: the first global (S:G) with a known address space and an L:G
    // address, or the first local (L:L) whose function holds the program counter.
    SymbolInfo LookUpCdb(const QString& name) const;
    std::optional<TypedPlace> ResolveLocal(const QString& name, const QString& function) const;
    std::optional<TypedPlace> ResolveFileStatic(const QString& name) const;
    std::optional<TypedPlace> ResolveGlobal(const QString& name) const;
    uint32_t FirstGlobalAddress(const QString& name, bool& found) const;
    QString FunctionAtProgramCounter() const;

    const CCdbReader& m_cdb;
    ProgramCounter m_programCounter;
    std::function<int()> m_bank;
    std::atomic<int> m_style;
    std::array<const ISymbolSource*, 4> m_sources{};  // by compiler style
    const IKeilTypes* m_keilTypes = nullptr;
};
