// The New style's typed lookup: which record of the .cdb a name means at the program counter,
// and where its value is read.
#include "debuginfo/CCdbReader.h"
#include "debuginfo/CSymbolLookup.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The memory of an address-space letter of SDCC's symbol records.
MemoryArea AreaOfSpace(char space)
{
    switch (space) {
    case 'E':
        return MemoryArea::Data;
    case 'G':
        return MemoryArea::Idata;
    case 'F':
        return MemoryArea::Xdata;
    case 'P':
        return MemoryArea::Pdata;
    case 'C':
    case 'D':
        return MemoryArea::Code;
    case 'H':
        return MemoryArea::Bit;
    case 'I':
    case 'J':
        return MemoryArea::Sfr;
    case 'R':
        return MemoryArea::Register;
    default:
        return MemoryArea::None;  // stacks and spaces without a fixed address
    }
}

ValueType TypeOf(const CdbRecord& r)
{
    return ParseCdbType(r.TypeChain, r.memory_size, r.sign);
}

// A value in consecutive registers of the bank ("r6,r7", lowest byte first): the first one's
// number; -1 for none or a scattered list.
int FirstRegister(const QString& registers, int size)
{
    const QStringList names = registers.split(u',', Qt::SkipEmptyParts);
    if (names.isEmpty() || names.size() != size) {
        return -1;
    }
    int first = -1;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = names[i].trimmed();
        bool ok = false;
        const int number = name.mid(1).toInt(&ok);
        if (!name.startsWith(u'r') || !ok || number < 0 || number > 7 ||
            (i > 0 && number != first + i)) {
            return -1;
        }
        if (i == 0) {
            first = number;
        }
    }
    return first;
}

// A place from a symbol record and its address; nothing for areas without one.
std::optional<TypedPlace> PlaceOf(const CdbRecord& symbol, std::optional<uint32_t> address)
{
    TypedPlace place;
    place.area = AreaOfSpace(symbol.address_space);
    place.type = TypeOf(symbol);
    if (place.area == MemoryArea::Register) {
        place.bankRegister = FirstRegister(symbol.Registers, place.type.size);
        if (place.bankRegister < 0) {
            return std::nullopt;  // spilt, or held in registers that are not one run
        }
        return place;
    }
    if (place.area == MemoryArea::None || !address) {
        return std::nullopt;
    }
    place.address = *address;
    if (place.area == MemoryArea::Bit) {
        place.type = ValueType();
        place.type.kind = ValueType::Kind::Bit;
        place.type.size = 1;
        place.type.bitStart = static_cast<int>(place.address % 8);
    }
    return place;
}

}  // namespace

std::optional<TypedPlace> CSymbolLookup::ResolveCdb(const QString& name) const
{
    const QString function = FunctionAtProgramCounter();
    if (!function.isEmpty()) {
        if (auto local = ResolveLocal(name, function)) {
            return local;
        }
    }
    if (auto fileStatic = ResolveFileStatic(name)) {
        return fileStatic;
    }
    return ResolveGlobal(name);
}

// S:L gives the type and area, the L:L of the same function and name the address. A local the
// compiler wrote only an L:L for (SDCC leaves out the S:L of overlaid locals) keeps the old
// reading: one byte of internal RAM.
std::optional<TypedPlace> CSymbolLookup::ResolveLocal(const QString& name,
                                                      const QString& function) const
{
    const CdbRecord* symbol = nullptr;
    std::optional<uint32_t> address;
    for (const CdbRecord& r : m_cdb.Table()) {
        if (r.RecordType == 'S' && r.RecordSpec == 'L' && symbol == nullptr && r.Name == name &&
            r.ScopeName == function) {
            symbol = &r;
        } else if (r.RecordType == 'L' && r.RecordSpec == 'L' && !address &&
                   r.LocalName == name && r.ScopeName == function) {
            address = r.Address;
        }
    }
    if (symbol != nullptr) {
        return PlaceOf(*symbol, address);
    }
    if (address) {
        TypedPlace place;
        place.area = MemoryArea::Data;
        place.address = *address;
        place.type.size = 1;
        return place;
    }
    return std::nullopt;
}

// File statics of the module the program counter is in, else of any module.
std::optional<TypedPlace> CSymbolLookup::ResolveFileStatic(const QString& name) const
{
    QString module;
    const int pc = m_programCounter ? m_programCounter() : -1;
    if (pc >= 0) {
        QString file;
        int exact = 0;
        if (m_cdb.CdbLineAt(static_cast<uint32_t>(pc), file, exact) > 0) {
            module = QFileInfo(file).completeBaseName();
        }
    }
    const CdbRecord* chosen = nullptr;
    for (const CdbRecord& r : m_cdb.Table()) {
        if (r.RecordType == 'S' && r.RecordSpec == 'F' && r.Name == name &&
            (chosen == nullptr || (r.ScopeName == module && chosen->ScopeName != module))) {
            chosen = &r;
        }
    }
    if (chosen == nullptr || qstrncmp(chosen->dcl_type, "DF", 2) == 0) {
        return std::nullopt;  // a static function is no value
    }
    for (const CdbRecord& r : m_cdb.Table()) {
        if (r.RecordType == 'L' && r.RecordSpec == 'F' && r.Name == name &&
            r.ScopeName == chosen->ScopeName) {
            return PlaceOf(*chosen, r.Address);
        }
    }
    return std::nullopt;
}

// The first S:G of the name with a known area, at the address of the first L:G of that name.
std::optional<TypedPlace> CSymbolLookup::ResolveGlobal(const QString& name) const
{
    for (const CdbRecord& r : m_cdb.Table()) {
        if (r.RecordType != 'S' || r.RecordSpec != 'G' || r.Name != name) {
            continue;
        }
        const MemoryArea area = AreaOfSpace(r.address_space);
        if (area == MemoryArea::None || area == MemoryArea::Sfr ||
            area == MemoryArea::Register || qstrncmp(r.dcl_type, "DF", 2) == 0) {
            return std::nullopt;  // no value that memory reads can show, or a function
        }
        bool found = false;
        const uint32_t address = FirstGlobalAddress(name, found);
        if (found) {
            return PlaceOf(r, address);
        }
    }
    return std::nullopt;
}

std::optional<VariableLocation> CSymbolLookup::LocationOf(const TypedPlace& place) const
{
    const int size = place.type.size;
    switch (place.area) {
    case MemoryArea::Data:
        return VariableLocation{static_cast<int>(place.address), size, 1};
    case MemoryArea::Idata:
        return VariableLocation{static_cast<int>(place.address), size, 2};
    case MemoryArea::Xdata:
    case MemoryArea::Pdata:
        return VariableLocation{static_cast<int>(place.address), size, 3};
    case MemoryArea::Code:
        return VariableLocation{static_cast<int>(place.address), size, 4};
    case MemoryArea::Register:
        return VariableLocation{(RegisterBank() & 3) * 8 + place.bankRegister, size, 1};
    case MemoryArea::Bit:
        // Bit addresses below 0x80 are the bytes 0x20 to 0x2F; the others belong to SFRs.
        if (place.address >= 0x80) {
            return std::nullopt;
        }
        return VariableLocation{0x20 + static_cast<int>(place.address / 8), 1, 1};
    default:
        return std::nullopt;
    }
}

namespace {

// One member of a T record's list: ({<offset>}S:S$<name>$<level>$<block>({<size>}<type>:<sign>),...)
const QRegularExpression& MemberPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\(\\{(\\d+)\\}S:S\\$([^$]+)\\$[^(]*\\(\\{(\\d+)\\}([^:]*):([SU])\\)"));
    return pattern;
}

}  // namespace

std::optional<CSymbolLookup::Member> CSymbolLookup::MemberOf(const QString& tag,
                                                            const QString& member) const
{
    const auto found = m_cdb.Index().m_typeByTag.constFind(tag);
    if (found == m_cdb.Index().m_typeByTag.constEnd()) {
        return std::nullopt;
    }
    auto matches = MemberPattern().globalMatch(m_cdb.Table()[static_cast<size_t>(*found)].ListStr);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.captured(2) == member) {
            const char sign = match.captured(5).front().toLatin1();
            return Member{match.captured(1).toInt(),
                          ParseCdbType(match.captured(4), match.captured(3).toInt(), sign)};
        }
    }
    return std::nullopt;
}

QStringList CSymbolLookup::MemberNames(const QString& tag) const
{
    QStringList names;
    const auto found = m_cdb.Index().m_typeByTag.constFind(tag);
    if (found == m_cdb.Index().m_typeByTag.constEnd()) {
        return names;
    }
    auto matches = MemberPattern().globalMatch(m_cdb.Table()[static_cast<size_t>(*found)].ListStr);
    while (matches.hasNext()) {
        names.append(matches.next().captured(2));
    }
    return names;
}

std::optional<QString> CSymbolLookup::WriteCommand(const TypedPlace& place, const QString& text,
                                                   bool hexColumn, const QByteArray& current,
                                                   QString* error) const
{
    const auto refuse = [&](const QString& why) -> std::optional<QString> {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    auto bytes = TypedValue::Parse(place.type, text, hexColumn, error);
    if (!bytes) {
        return std::nullopt;
    }
    const auto where = LocationOf(place);
    if (!where || where->area < 1 || where->area > 4) {
        return refuse(QStringLiteral("values in %1 memory cannot be written here")
                          .arg(AreaName(place.area)));
    }
    if (place.type.kind == ValueType::Kind::Bit) {
        if (current.size() != 1) {
            return refuse(QStringLiteral("the bit has not been read yet"));
        }
        const auto mask = static_cast<char>(1 << place.type.bitStart);
        bytes = QByteArray(
            1, static_cast<char>(bytes->at(0) != 0 ? (current[0] | mask) : (current[0] & ~mask)));
    }
    return QStringLiteral("WriteBytes,%1,%2,%3")
        .arg(QChar(AreaLetterOf(where->area)))
        .arg(where->address, 4, 16, QChar(u'0'))
        .arg(QString::fromLatin1(TypedValue::HexDigits(*bytes)));
}
