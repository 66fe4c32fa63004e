/*
 * Evaluates a watch expression whose pointers must be read from the target before the walk can go
 * further. No half-finished walk is kept: every pass starts again at the first name and takes
 * values already read from m_cache, until it is done, fails, or meets a read without a reply and
 * returns Waiting. Start and Continue run passes that may send that read; Resume stores the reply
 * and runs a pass that queues a continue command instead. For "p->x" the order is Start, Resume,
 * Continue, Resume. An empty Result means failure.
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

#include <QRegularExpression>

namespace {

// ElementPassKeil reports this in the place where MemberPassKeil reports the type tag of the
// member.
constexpr int kSubKindArray = 0x22;

// A token cut from an expression, and where the text after it starts.
struct Token {
    QString text;
    // The position just past the token, which lets MemberPassKeil look at the operator that
    // follows it.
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

// KEIL type tags the member evaluation follows.
constexpr int kKeilStructure = 0x25;
constexpr int kKeilPointer = 0x28;
constexpr int kKeilTag26 = 0x26;  // read as two bytes

// Bytes read for a KEIL member of this type (not a structure) when it ends the expression; -1 for
// a type that cannot be shown.
int KeilMemberReadSize(const IKeilTypes& types, int type, int tag)
{
    // A basic type settles the size by itself; the tag is consulted only for types without a basic
    // size.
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
    // Lower case lets an index written with "0X" take the hexadecimal branch too.
    const QString index = token.toLower();
    return index.startsWith(u"0x") ? NumberText::ParseHex(index)
                                   : static_cast<std::uint32_t>(NumberText::ParseDecimal(index));
}

// The read command takes four upper-case digits per number, so 30 becomes 001E. Higher bits are
// cut off: 0x10034 becomes 0034.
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
    // Replies belong to the expression they were read for and to that moment, so a new start must
    // read the target afresh.
    m_cache.clear();
    return RunPass(kind, Mode::Send);
}

// Meant for after a pass that queued a continue command: it repeats the walk, and the read found
// missing there is now sent.
CWatchEvaluation::Result CWatchEvaluation::Continue(Kind kind)
{
    return RunPass(kind, Mode::Send);
}

CWatchEvaluation::Result CWatchEvaluation::Resume(Kind kind, const QString& reply)
{
    // A reply is accepted only while the newest read is unanswered. An empty reply text is the
    // mark for unanswered, which is why an empty reply cannot be stored and fails here.
    if (m_cache.empty() || !m_cache.back().reply.isEmpty() || reply.isEmpty()) {
        return {};
    }
    m_cache.back().reply = reply;
    // This pass may finish the evaluation. If it needs another read, it queues a continue command
    // and sends nothing itself.
    return RunPass(kind, Mode::OnReply);
}

// With the cache empty a late reply is refused by Resume, and a pass over the empty expression
// fails.
void CWatchEvaluation::Reset()
{
    m_expression.clear();
    m_cache.clear();
}

// Lists the framed requests in the order they were sent, answered or not.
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
    // Kept for SendOrContinue, which picks the continue command by it. Only the KEIL style also
    // chooses its walk by the kind; the New style uses one walk for both.
    m_kind = kind;
    switch (m_symbols.CompilerStyle()) {
    case kStyleNew:
        return PathPassCdb(mode);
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

namespace {

// One step of a New-style path after its first name.
struct PathStep {
    enum Kind { Member, Arrow, Index } kind;
    QString text;
};

// "name", then ".member", "->member" and "[index]" in any order; nothing for any other text.
std::optional<std::pair<QString, std::vector<PathStep>>> ParsePath(const QString& text)
{
    static const QRegularExpression kName(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)"));
    // Captures 1 and 2 hold the operator and the member name, capture 3 the index. An index must
    // be a literal number, so a variable or a negative one does not match.
    static const QRegularExpression kStep(QStringLiteral(
        "\\s*(?:(\\.|->)\\s*([A-Za-z_][A-Za-z0-9_]*)|\\[\\s*(0[xX][0-9A-Fa-f]+|[0-9]+)\\s*\\])"));
    const QRegularExpressionMatch name = kName.match(text);
    if (!name.hasMatch()) {
        return std::nullopt;
    }
    std::vector<PathStep> steps;
    qsizetype at = name.capturedEnd(0);
    while (at < text.size()) {
        // Anchoring the match at the offset keeps the search from skipping over unknown text to a
        // later step. Each match consumes at least one character, so the loop ends.
        const QRegularExpressionMatch step =
            kStep.match(text, at, QRegularExpression::NormalMatch,
                        QRegularExpression::AnchorAtOffsetMatchOption);
        if (!step.hasMatch()) {
            // Only blanks may remain after the last step; anything else makes the whole text
            // invalid.
            if (text.mid(at).trimmed().isEmpty()) {
                break;
            }
            return std::nullopt;
        }
        // Capture 3 has text only for the bracket form. "tab[2].x" gives the name tab, an Index
        // step with 2 and a Member step with x.
        if (step.capturedLength(3) > 0) {
            steps.push_back({PathStep::Index, step.captured(3)});
        } else {
            steps.push_back({step.captured(1) == u"." ? PathStep::Member : PathStep::Arrow,
                             step.captured(2)});
        }
        at = step.capturedEnd(0);
    }
    return std::make_pair(name.captured(1), steps);
}

}  // namespace

// The path is walked from its first name: a member moves the address within the structure, an
// arrow and an index through a pointer read its value first, an index into an array moves by
// elements. The last place is read whole when it is a single value.
CWatchEvaluation::Result CWatchEvaluation::PathPassCdb(Mode mode)
{
    const auto path = ParsePath(m_expression);
    if (!path) {
        return {};
    }
    auto start = m_symbols.ResolveCdb(path->first);
    if (!start) {
        return {};
    }
    TypedPlace place = *start;
    bool unreadable = false;
    for (const PathStep& step : path->second) {
        // Both forms must read the pointer's value first. An index into a real array needs no read
        // and is handled further down.
        if (step.kind == PathStep::Arrow || (step.kind == PathStep::Index &&
                                             place.type.kind == ValueType::Kind::Pointer)) {
            if (place.type.kind != ValueType::Kind::Pointer) {
                return {};
            }
            const auto bytes = ReadPlace(place, mode, unreadable);
            if (!bytes) {
                // The flag separates a place that can never be read from one whose reply is still
                // to come.
                return unreadable ? Result{} : Result{Pass::Waiting};
            }
            const auto target = TypedValue::PointerTarget(place.type, *bytes);
            if (!target) {
                return {};
            }
            // From here the place is the pointee. An index moves on from it at once, while an
            // arrow falls through to the member lookup below.
            place = *target;
            if (step.kind == PathStep::Index) {
                const int size = place.type.size;
                // Without the size of the pointee the distance between elements is unknown, so the
                // index cannot be applied.
                if (size <= 0) {
                    return {};
                }
                // A pointer holding 0x0100 to elements of 2 bytes gives 0x0106 for index 3.
                place.address += ElementIndex(step.text) * static_cast<std::uint32_t>(size);
                continue;
            }
        }
        if (step.kind == PathStep::Index) {
            if (place.type.kind != ValueType::Kind::Array || !place.type.target) {
                return {};
            }
            const std::uint32_t index = ElementIndex(step.text);
            // The bound is tested only when the element count is known; a count of 0 lets every
            // index through.
            if (place.type.count > 0 && index >= static_cast<std::uint32_t>(place.type.count)) {
                return {};
            }
            // The copy is needed because place.type holds the shared pointer to its element type.
            // Assigning straight from the target could release the object while it is still being
            // copied.
            const ValueType element = *place.type.target;
            place.address += index * static_cast<std::uint32_t>(element.size);
            place.type = element;
            continue;
        }
        // A member of the structure the place holds (after an arrow, the one pointed to).
        if (place.type.kind != ValueType::Kind::Struct) {
            return {};
        }
        const auto member = m_symbols.MemberOf(place.type.tag, step.text);
        if (!member) {
            return {};
        }
        place.address += static_cast<std::uint32_t>(member->offset);
        place.type = member->type;
    }
    Result result{Pass::Done};
    result.typed = true;
    result.place = place;
    if (place.type.IsScalar()) {
        const auto bytes = ReadPlace(place, mode, unreadable);
        if (!bytes) {
            return unreadable ? Result{} : Result{Pass::Waiting};
        }
        result.bytes = *bytes;
        // The value is the unsigned pattern; the bytes and the type go along in the result, so the
        // sign or a float can still be worked out from them.
        result.value = TypedValue::Pattern(place.type, *bytes, false);
    } else {
        // A structure or an array has no single value, so its address is reported and nothing is
        // read.
        result.value = place.address;
    }
    return result;
}

std::optional<QByteArray> CWatchEvaluation::ReadPlace(const TypedPlace& place, Mode mode,
                                                      bool& unreadable)
{
    const auto where = m_symbols.LocationOf(place);
    const char area = where ? AreaLetterOf(where->area) : '\0';
    // No location, no command letter for the area, or a size outside 1 to 4 bytes is final: no
    // later reply can help, so unreadable is set and the callers fail instead of waiting.
    if (area == '\0' || where->size <= 0 || where->size > 4) {
        unreadable = true;
        return std::nullopt;
    }
    return ReadBytes(area, where->address, where->size, mode);
}

std::optional<QByteArray> CWatchEvaluation::ReadBytes(char area, int address, int size, Mode mode)
{
    // Two bytes at 0x30 of internal RAM are asked for with "mI,0030,0002", which Frame then wraps.
    const QByteArray request = CEmulatorProtocol::Frame(
        QByteArray("m") + area + ',' + Hex4(static_cast<std::uint32_t>(address)) + ',' +
        Hex4(static_cast<std::uint32_t>(size)));
    // The framed request is the cache key, so a repeated pass finds its earlier reads by building
    // the same text again, and one place read twice in an expression costs one command.
    for (const CachedRead& read : m_cache) {
        if (read.request != request) {
            continue;
        }
        // The read is already under way. Returning without sending keeps a repeated pass from
        // asking twice.
        if (read.reply.isEmpty()) {
            return std::nullopt;
        }
        return TypedValue::BytesOfHex(WatchText::ReplyPayload(read.reply));
    }
    SendOrContinue(request, mode);
    return std::nullopt;
}

void CWatchEvaluation::SendOrContinue(const QByteArray& request, Mode mode)
{
    if (mode == Mode::Send) {
        // The entry goes into the cache before the request is sent, so that Resume finds it when
        // the reply comes in.
        m_cache.push_back({request, QString()});
        m_sink.SendText(request);
    } else {
        // The request is deliberately not cached here. The pass run by Continue finds it missing
        // again and sends it then.
        m_queue.QueueCommand((m_kind == Kind::Pointer ? CommandName::kWatchPointerContinue
                                                      : CommandName::kWatchArrayContinue)
                                 .toString());
    }
}

// The emulator sends the bytes lowest address first: SDCC's values are little-endian, the KEIL
// tools' big-endian.
std::optional<std::uint32_t> CWatchEvaluation::Read(int address, int size, Mode mode)
{
    // The KEIL walks read internal RAM only, so the area letter is fixed.
    const auto bytes = ReadBytes('I', address, size, mode);
    if (!bytes) {
        return std::nullopt;
    }
    // The bytes 12 34 give 0x1234 in the KEIL order.
    return TypedValue::Pattern(ValueType::Unsigned(size), *bytes,
                               m_symbols.CompilerStyle() == kStyleKeil);
}

// The base is a structure, or a pointer to one whose value is the running address; each member
// is found in the member list of the current structure type.
CWatchEvaluation::Result CWatchEvaluation::MemberPassKeil(Mode mode)
{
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
    if (symbol.kind == SymbolInfo::kStruct) {
        // A structure must be followed by "." and a pointer by "->". The check is made on the
        // text, since the tokens no longer contain the operators.
        if (!restAfter(tokens[0]).startsWith(u'.')) {
            return {};
        }
        address = static_cast<std::uint32_t>(symbol.address);
    } else if (symbol.kind == SymbolInfo::kPointer) {
        if (!restAfter(tokens[0]).startsWith(u"->")) {
            return {};
        }
        const auto value = Read(symbol.address, types.KeilTypeSize(type), mode);
        if (!value) {
            return {Pass::Waiting};
        }
        address = *value;
        // The running type must always describe the structure at the running address, so it
        // changes from the pointer to what it points to.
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
        // The operator after the member decides what happens to this address: "." makes it the new
        // base, "->" reads the pointer stored there, and the end of the text makes it the result.
        const std::uint32_t member = address + static_cast<std::uint32_t>(offset);
        if (rest.startsWith(u'.')) {
            if (tag != kKeilStructure) {
                return {};
            }
            // An embedded structure needs no read: with the outer one at 0x30 and an offset of 2,
            // the walk goes on at 0x32.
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
    // Both the array name and an index are required. "tab[3]" is cut into tab and 3.
    if (tokens.size() < 2) {
        return {};
    }
    const QString& name = tokens[0].text;
    const SymbolInfo symbol = m_symbols.LookUp(name);
    const int type = types.KeilSymbolType(name);
    if (symbol.kind != SymbolInfo::kArray || type == 0) {
        return {};
    }
    // Only elements of a basic type can be shown; a size of 0 means that the element type is not
    // one of them.
    const int size = KeilBasicSize(types.KeilTypeBase(type));
    if (size == 0) {
        return {};
    }
    // With the array at 0x40 and elements of 2 bytes, index 3 reads from 0x46.
    const std::uint32_t address = static_cast<std::uint32_t>(symbol.address) +
                                  ElementIndex(tokens[1].text) * static_cast<std::uint32_t>(size);
    const auto value = Read(static_cast<int>(address), size, mode);
    if (!value) {
        return {Pass::Waiting};
    }
    return {Pass::Done, *value, kSubKindArray};
}
