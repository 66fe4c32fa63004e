/*
 * Evaluates structure member and array element expressions whose values lie in the emulator's
 * memory. Reads are answered later, so an evaluation runs in passes: each pass walks the
 * expression from its beginning, takes known values from m_cache and stops as waiting at the first
 * one missing. Start begins with an empty cache, Resume stores a reply and walks on, and Continue
 * sends the read that such a walk found it needs next. CDB and KEIL symbols have separate passes,
 * but both go through Read.
 */
#include "debuginfo/WatchEvaluation.h"

#include "debuginfo/CCdbReader.h"
#include "debuginfo/CSymbolLookup.h"
#include "debuginfo/IKeilTypes.h"
#include "debuginfo/WatchText.h"
#include "host/NumberText.h"
#include "link/CEmulatorProtocol.h"
#include "link/ICommandQueue.h"
#include "link/IFrameSink.h"
#include "link/NamedCommand.h"
#include "settings/CompilerStyle.h"

namespace {

constexpr int kGenericPointerBytes = 3;
constexpr int kSubKindNone = 0x00;
constexpr int kSubKindArray = 0x22;

// A token cut from an expression, and where the text after it starts.
struct Token {
    // The end is an index into the whole expression, which lets the passes see which operator
    // follows the token.
    QString text;
    qsizetype end = 0;
};

// Tokens as the C library's tokeniser cuts them: runs of delimiters separate tokens.
std::vector<Token> Tokens(const QString& text, QStringView delimiters)
{
    // With the delimiters ".->" the text "p->a.b" gives p, a and b, ending at 1, 4 and 6. The
    // delimiters are single characters, so the callers must check the operator themselves.
    std::vector<Token> tokens;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && delimiters.contains(text[i])) {
            ++i;
        }
        const qsizetype start = i;
        while (i < text.size() && !delimiters.contains(text[i])) {
            ++i;
        }
        // Trailing delimiters bring the scan to the end of the text with nothing cut, which must
        // not become an empty token.
        if (i > start) {
            tokens.push_back({text.mid(start, i - start), i});
        }
    }
    return tokens;
}

// Bytes read for a member of this type when it ends the expression; 0 for a structure (its
// address is the result), -1 for a type that cannot be shown.
int MemberReadSize(const QString& type)
{
    if (type == u"SI" || type == u"SS") {
        return 2;
    }
    // SB is matched as a prefix because more text may follow it, and one whole byte is read.
    if (type == u"SC" || type.startsWith(u"SB")) {
        return 1;
    }
    if (type == u"SL" || type == u"SF") {
        return 4;
    }
    if (type.startsWith(u"DG,ST")) {
        return kGenericPointerBytes;
    }
    if (type.startsWith(u"ST")) {
        return 0;
    }
    return -1;
}

// Accepts fewer types than MemberReadSize: SF, pointers and structures give -1, which makes the
// element evaluation fail.
int ElementSize(const QString& type)
{
    if (type == u"SC") {
        return 1;
    }
    if (type == u"SI" || type == u"SS") {
        return 2;
    }
    if (type == u"SL") {
        return 4;
    }
    return -1;
}

// KEIL type tags the member evaluation follows.
constexpr int kKeilStructure = 0x25;
constexpr int kKeilPointer = 0x28;
constexpr int kKeilTag26 = 0x26;  // read as two bytes

// Bytes read for a KEIL member of this type (not a structure) when it ends the expression; -1 for
// a type that cannot be shown.
int KeilMemberReadSize(const IKeilTypes& types, int type, int tag)
{
    // Basic types are settled by their index alone. The tag matters only when no basic size is
    // known.
    if (const int size = KeilBasicSize(type); size > 0) {
        return size;
    }
    switch (tag) {
    case kKeilPointer:
        return types.KeilTypeSize(type);
    case kKeilTag26:
        return 2;
    default:
        return -1;
    }
}

// The index of an element expression: hexadecimal when written 0x..., else decimal.
std::uint32_t ElementIndex(const QString& token)
{
    // Lower case lets 0X count as a hexadecimal prefix too. "0x10" is element 16 and "10" is
    // element 10.
    const QString index = token.toLower();
    return index.startsWith(u"0x") ? NumberText::ParseHex(index)
                                   : static_cast<std::uint32_t>(NumberText::ParseDecimal(index));
}

QByteArray Hex4(std::uint32_t value)
{
    // Only the low 16 bits are kept: 5 becomes "0005" and 0x123456 becomes "3456". A three-byte
    // pointer value therefore loses its top byte when it is used as a read address.
    return QByteArray::number(value & 0xFFFFu, 16).toUpper().rightJustified(4, '0');
}

}  // namespace

CWatchEvaluation::CWatchEvaluation(const CSymbolLookup& symbols, ICommandQueue& queue,
                                   IFrameSink& sink)
    : m_symbols(symbols),
      m_queue(queue),
      m_sink(sink)
{}

CWatchEvaluation::Result CWatchEvaluation::Start(Kind kind, const QString& expression)
{
    m_expression = expression;
    // Cached reads are known only by their request text, so leftovers would answer the new
    // expression with old memory contents.
    m_cache.clear();
    return RunPass(kind, Mode::Send);
}

CWatchEvaluation::Result CWatchEvaluation::Continue(Kind kind)
{
    // The cache is kept, so reads already answered cost nothing and the first unknown one is sent.
    return RunPass(kind, Mode::Send);
}

CWatchEvaluation::Result CWatchEvaluation::Resume(Kind kind, const QString& reply)
{
    // Only the last read can be open, because a pass stops at the first missing value. A reply
    // with no open read, or an empty one, is refused, since empty text marks a read as unanswered.
    if (m_cache.empty() || !m_cache.back().reply.isEmpty() || reply.isEmpty()) {
        return {};
    }
    m_cache.back().reply = reply;
    return RunPass(kind, Mode::OnReply);
}

void CWatchEvaluation::Reset()
{
    // With the cache empty, a reply that still arrives is turned away by Resume.
    m_expression.clear();
    m_cache.clear();
}

std::vector<QByteArray> CWatchEvaluation::SentReads() const
{
    std::vector<QByteArray> reads;
    for (const CachedRead& read : m_cache) {
        reads.push_back(read.request);
    }
    return reads;
}

CWatchEvaluation::Result CWatchEvaluation::RunPass(Kind kind, Mode mode)
{
    // Kept for Read, which needs it to pick the command that continues this kind of evaluation.
    m_kind = kind;
    switch (m_symbols.CompilerStyle()) {
    case kStyleNew:
        return kind == Kind::Pointer ? MemberPassCdb(mode) : ElementPassCdb(mode);
    case kStyleKeil:
        // Without the reader's type queries nothing can be walked: it fails like an unknown
        // symbol.
        if (m_symbols.KeilTypes() == nullptr) {
            return {};
        }
        return kind == Kind::Pointer ? MemberPassKeil(mode) : ElementPassKeil(mode);
    default:
        // The ELF/stabs lookups give plain values only: nothing to evaluate.
        return {};
    }
}

// Keeps two things in step: tag names the current structure and address is where it starts. A dot
// only adds the member's offset, so offset 4 in a structure at 0x20 gives 0x24, while an arrow
// replaces the address by a pointer value read from memory.
CWatchEvaluation::Result CWatchEvaluation::MemberPassCdb(Mode mode)
{
    const CCdbReader& cdb = m_symbols.Cdb();
    const std::vector<Token> tokens = Tokens(m_expression, u".->");
    if (tokens.empty()) {
        return {};
    }
    const auto restAfter = [&](const Token& token) {
        return QStringView(m_expression).mid(token.end);
    };

    // The base: a structure, or a generic pointer to one whose value is the running address.
    const QString& base = tokens[0].text;
    const SymbolInfo symbol = m_symbols.LookUp(base);
    QString tag;
    std::uint32_t address = 0;
    if (cdb.CdbIsStruct(base) != 0) {
        // The operator must suit the base: a dot for a structure, an arrow for a pointer. This
        // also rejects a base name standing alone.
        if (!symbol.Found() || !restAfter(tokens[0]).startsWith(u'.')) {
            return {};
        }
        cdb.CdbStructNameOf(base, tag);
        address = static_cast<std::uint32_t>(symbol.address);
    } else if (cdb.CdbIsPointerToStruct(base) != 0) {
        if (!symbol.Found() || !restAfter(tokens[0]).startsWith(u"->")) {
            return {};
        }
        const auto value = Read(symbol.address, kGenericPointerBytes, mode);
        if (!value) {
            return {Pass::Waiting};
        }
        address = *value;
        cdb.CdbStructNameOf(base, tag);
    } else {
        return {};
    }

    QString type;
    for (size_t i = 1; i < tokens.size(); ++i) {
        // In the first round type is still empty, so the tag of the base stands. Afterwards the
        // previous member's type supplies it: "STabc" and "DG,STabc" both give "abc".
        if (type.startsWith(u"ST")) {
            tag = type.mid(2);
        } else if (type.startsWith(u"DG,ST")) {
            tag = type.mid(5);
        }
        int offset = 0;
        if (cdb.CdbFindMember(tag, tokens[i].text, offset, type) == 0) {
            return {};
        }
        const QStringView rest = restAfter(tokens[i]);
        const std::uint32_t member = address + static_cast<std::uint32_t>(offset);
        if (rest.startsWith(u'.')) {
            // A dot is valid only after an embedded structure. Its bytes lie inside the outer one,
            // so no read is needed.
            if (!type.startsWith(u"ST")) {
                return {};
            }
            address = member;
        } else if (rest.startsWith(u"->")) {
            if (!type.startsWith(u"DG,ST")) {
                return {};
            }
            const auto value = Read(static_cast<int>(member), kGenericPointerBytes, mode);
            if (!value) {
                return {Pass::Waiting};
            }
            address = *value;
        } else if (rest.isEmpty()) {
            const int size = MemberReadSize(type);
            if (size < 0) {
                return {};
            }
            // A structure has no single value to read, so its address is the result.
            if (size == 0) {
                return {Pass::Done, member, kSubKindNone};
            }
            const auto value = Read(static_cast<int>(member), size, mode);
            if (!value) {
                return {Pass::Waiting};
            }
            return {Pass::Done, *value, kSubKindNone};
        } else {
            return {};
        }
    }
    return {};  // the expression ended on an operator
}

CWatchEvaluation::Result CWatchEvaluation::ElementPassCdb(Mode mode)
{
    const CCdbReader& cdb = m_symbols.Cdb();
    const std::vector<Token> tokens = Tokens(m_expression, u"[] ");
    if (tokens.size() < 2) {
        return {};
    }
    const QString& name = tokens[0].text;
    const SymbolInfo symbol = m_symbols.LookUp(name);
    QString type;
    // Both sources must agree that the name is an array before its element type is used.
    if (symbol.kind != SymbolInfo::kArray || cdb.CdbIsArray(name) == 0 ||
        cdb.CdbArrayElementType(name, type) == 0) {
        return {};
    }
    const int size = ElementSize(type);
    if (size < 0) {
        return {};
    }
    // For an SI array at 0x30, index 3 gives 0x30 + 3 * 2 = 0x36. The index is not compared with
    // the array's length.
    const std::uint32_t position = ElementIndex(tokens[1].text);
    const std::uint32_t address =
        static_cast<std::uint32_t>(symbol.address) + position * static_cast<std::uint32_t>(size);
    const auto value = Read(static_cast<int>(address), size, mode);
    if (!value) {
        return {Pass::Waiting};
    }
    return {Pass::Done, *value, kSubKindArray};
}

// Returns the value if its reply is cached, otherwise nothing, and the caller must then end its
// pass as waiting. The finished request text is the cache key, so two reads of the same address
// and size in one expression share one reply.
std::optional<std::uint32_t> CWatchEvaluation::Read(int address, int size, Mode mode)
{
    const QByteArray request =
        CEmulatorProtocol::Frame("mI," + Hex4(static_cast<std::uint32_t>(address)) + ',' +
                                 Hex4(static_cast<std::uint32_t>(size)));
    for (const CachedRead& read : m_cache) {
        if (read.request != request) {
            continue;
        }
        // Already sent and still open, so it must not be sent a second time.
        if (read.reply.isEmpty()) {
            return std::nullopt;
        }
        const QString payload = WatchText::ReplyPayload(read.reply);
        // KEIL values are parsed in the order their bytes arrive. For CDB symbols the bytes are
        // reversed first, so the payload 3412 is read as 0x1234.
        return NumberText::ParseHex(
            m_symbols.CompilerStyle() == kStyleKeil ? payload : WatchText::ReverseBytes(payload));
    }
    if (mode == Mode::Send) {
        // Stored before sending, so the entry exists by the time a reply can come in.
        m_cache.push_back({request, QString()});
        m_sink.SendText(request);
    } else {
        // A pass started by a reply sends nothing itself. It queues the continue command, and the
        // read goes out when a pass in Send mode gets here again.
        m_queue.QueueCommand((m_kind == Kind::Pointer ? CommandName::kWatchPointerContinue
                                                      : CommandName::kWatchArrayContinue)
                                 .toString());
    }
    return std::nullopt;
}

// The base is a structure, or a pointer to one whose value is the running address; each member
// is found in the member list of the current structure type.
CWatchEvaluation::Result CWatchEvaluation::MemberPassKeil(Mode mode)
{
    // RunPass has already ruled out a null pointer.
    const IKeilTypes& types = *m_symbols.KeilTypes();
    const std::vector<Token> tokens = Tokens(m_expression, u".->");
    if (tokens.empty()) {
        return {};
    }
    const auto restAfter = [&](const Token& token) {
        return QStringView(m_expression).mid(token.end);
    };

    const QString& base = tokens[0].text;
    int type = types.KeilSymbolType(base);
    if (type == 0) {
        return {};
    }
    const SymbolInfo symbol = m_symbols.LookUp(base);
    std::uint32_t address = 0;
    // The kind found by the lookup selects the operator allowed after the base. Other kinds, such
    // as plain values and arrays, cannot start a member expression.
    if (symbol.kind == SymbolInfo::kStruct) {
        if (!restAfter(tokens[0]).startsWith(u'.')) {
            return {};
        }
        address = static_cast<std::uint32_t>(symbol.address);
    } else if (symbol.kind == SymbolInfo::kPointer) {
        if (!restAfter(tokens[0]).startsWith(u"->")) {
            return {};
        }
        // The pointer's size comes from its type, unlike the fixed three bytes of the CDB pass.
        const auto value = Read(symbol.address, types.KeilTypeSize(type), mode);
        if (!value) {
            return {Pass::Waiting};
        }
        address = *value;
        // The member search needs the structure pointed to, not the pointer, so type has to move
        // on together with address.
        type = types.KeilTypeBase(type);
        if (type == 0) {
            return {};
        }
    } else {
        return {};
    }

    for (size_t i = 1; i < tokens.size(); ++i) {
        int offset = 0;
        int memberType = 0;
        if (types.KeilFindMember(type, tokens[i].text, offset, memberType) == 0) {
            return {};
        }
        const int tag = types.KeilTypeTag(memberType);
        const QStringView rest = restAfter(tokens[i]);
        const std::uint32_t member = address + static_cast<std::uint32_t>(offset);
        if (rest.startsWith(u'.')) {
            if (tag != kKeilStructure) {
                return {};
            }
            // Address and type change together, otherwise the next member would be looked up in
            // the wrong structure.
            address = member;
            type = memberType;
        } else if (rest.startsWith(u"->")) {
            if (tag != kKeilPointer) {
                return {};
            }
            const auto value = Read(static_cast<int>(member), types.KeilTypeSize(memberType), mode);
            if (!value) {
                return {Pass::Waiting};
            }
            address = *value;
            type = types.KeilTypeBase(memberType);
        } else if (rest.isEmpty()) {
            if (tag == kKeilStructure) {
                // The member's tag goes along as the sub-kind, here and for values that are read.
                return {Pass::Done, member, tag};  // its address
            }
            const int size = KeilMemberReadSize(types, memberType, tag);
            if (size < 0) {
                return {};
            }
            const auto value = Read(static_cast<int>(member), size, mode);
            if (!value) {
                return {Pass::Waiting};
            }
            return {Pass::Done, *value, tag};
        } else {
            return {};
        }
    }
    return {};  // the expression ended on an operator
}

CWatchEvaluation::Result CWatchEvaluation::ElementPassKeil(Mode mode)
{
    const IKeilTypes& types = *m_symbols.KeilTypes();
    const std::vector<Token> tokens = Tokens(m_expression, u"[] ");
    if (tokens.size() < 2) {
        return {};
    }
    const QString& name = tokens[0].text;
    const SymbolInfo symbol = m_symbols.LookUp(name);
    const int type = types.KeilSymbolType(name);
    if (symbol.kind != SymbolInfo::kArray || type == 0) {
        return {};
    }
    // Only elements of a basic type have a size here, so arrays of structures or pointers fail.
    // With two-byte elements at 0x100, index 0x10 is read at 0x120.
    const int size = KeilBasicSize(types.KeilTypeBase(type));
    if (size == 0) {
        return {};
    }
    const std::uint32_t address = static_cast<std::uint32_t>(symbol.address) +
                                  ElementIndex(tokens[1].text) * static_cast<std::uint32_t>(size);
    const auto value = Read(static_cast<int>(address), size, mode);
    if (!value) {
        return {Pass::Waiting};
    }
    return {Pass::Done, *value, kSubKindArray};
}
