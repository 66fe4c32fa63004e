#include "debuginfo/WatchEvaluation.h"

#include "debuginfo/CCdbReader.h"
#include "debuginfo/CSymbolLookup.h"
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
    QString text;
    qsizetype end = 0;
};

// Tokens as the C library's tokeniser cuts them: runs of delimiters separate tokens.
std::vector<Token> Tokens(const QString& text, QStringView delimiters)
{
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

QByteArray Hex4(std::uint32_t value)
{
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
    m_cache.clear();
    return RunPass(kind, Mode::Send);
}

CWatchEvaluation::Result CWatchEvaluation::Continue(Kind kind)
{
    return RunPass(kind, Mode::Send);
}

CWatchEvaluation::Result CWatchEvaluation::Resume(Kind kind, const QString& reply)
{
    if (m_cache.empty() || !m_cache.back().reply.isEmpty() || reply.isEmpty()) {
        return {};
    }
    m_cache.back().reply = reply;
    return RunPass(kind, Mode::OnReply);
}

void CWatchEvaluation::Reset()
{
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
    m_kind = kind;
    switch (m_symbols.CompilerStyle()) {
    case kStyleNew:
        return kind == Kind::Pointer ? MemberPassCdb(mode) : ElementPassCdb(mode);
    case kStyleKeil:
        // The KEIL evaluation walks the OMF-51 type entries (symbol type, type base, type size,
        // member list); it arrives with that reader. Until then it fails like an unknown symbol.
        return {};
    default:
        // The ELF/stabs lookups give plain values only: nothing to evaluate.
        return {};
    }
}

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
    if (symbol.kind != SymbolInfo::kArray || cdb.CdbIsArray(name) == 0 ||
        cdb.CdbArrayElementType(name, type) == 0) {
        return {};
    }
    const int size = ElementSize(type);
    if (size < 0) {
        return {};
    }
    const QString index = tokens[1].text.toLower();
    const std::uint32_t position =
        index.startsWith(u"0x") ? NumberText::ParseHex(index)
                                : static_cast<std::uint32_t>(NumberText::ParseDecimal(index));
    const std::uint32_t address =
        static_cast<std::uint32_t>(symbol.address) + position * static_cast<std::uint32_t>(size);
    const auto value = Read(static_cast<int>(address), size, mode);
    if (!value) {
        return {Pass::Waiting};
    }
    return {Pass::Done, *value, kSubKindArray};
}

std::optional<std::uint32_t> CWatchEvaluation::Read(int address, int size, Mode mode)
{
    const QByteArray request =
        CEmulatorProtocol::Frame("mI," + Hex4(static_cast<std::uint32_t>(address)) + ',' +
                                 Hex4(static_cast<std::uint32_t>(size)));
    for (const CachedRead& read : m_cache) {
        if (read.request != request) {
            continue;
        }
        if (read.reply.isEmpty()) {
            return std::nullopt;
        }
        // The emulator sends the bytes lowest address first; SDCC keeps values little-endian.
        return NumberText::ParseHex(WatchText::ReverseBytes(WatchText::ReplyPayload(read.reply)));
    }
    if (mode == Mode::Send) {
        m_cache.push_back({request, QString()});
        m_sink.SendText(request);
    } else {
        m_queue.QueueCommand((m_kind == Kind::Pointer ? CommandName::kWatchPointerContinue
                                                      : CommandName::kWatchArrayContinue)
                                 .toString());
    }
    return std::nullopt;
}
