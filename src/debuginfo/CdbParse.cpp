// Reading a .cdb text into the CdbTable.
//
// Grammar of the records kept (fields separated by the delimiter sets of CdbTokenizer.h):
//   L:C$<file>$<line>$<level>$<block>:<address>     line of a C source
//   L:A$<module>$<line>:<address>                    line of an assembler source
//   L:G$<name>$<level>$<block>:<address>             start of a function or global symbol
//   L:XG$<name>$<level>$<block>:<address>            end of a function
//   L:L<function>$<name>$<level>$<block>:<address>   local symbol
//   L:F<module>$<name>$<level>$<block>:<address>     file-static symbol or start of a static
//                                                    function
//   L:XF<module>$<name>$<level>$<block>:<address>    end of a static function
//   S:G$<name>$<level>$<block>({<size>}<types>:<sign>),<space>,<on stack>,<offset>[,[<regs>]]
//   S:L<function>$<name>$...  and  S:F<module>$<name>$...   the same for locals and file statics
//   T:F<file>$<tag>[<members>]
// Everything else falls away token by token; a token that is exactly L, S or T starts a record,
// wherever it stands.
#include "debuginfo/CCdbReader.h"
#include "debuginfo/CdbSourceNames.h"
#include "debuginfo/CdbTokenizer.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using namespace CdbDelimiters;

QString ToText(std::string_view token)
{
    return QString::fromUtf8(token.data(), static_cast<qsizetype>(token.size()));
}

int32_t Decimal(std::string_view token)
{
    return static_cast<int32_t>(ParseCdbNumber(token, 10));
}

uint32_t Hexadecimal(std::string_view token)
{
    return ParseCdbNumber(token, 16);
}

void CopyTwo(char (&dst)[4], std::string_view token)
{
    std::memset(dst, 0, sizeof dst);
    for (size_t i = 0; i < 2 && i < token.size(); ++i) {
        dst[i] = token[i];
    }
}

// A D declarator that names a pointee or element type in the following token.
bool HasTargetType(std::string_view type)
{
    return type.size() >= 2 && type[0] == 'D' && type[1] != '\0' &&
           std::strchr("GCXDPIA", type[1]) != nullptr;
}

class CRecordParser {
public:
    CRecordParser(std::string_view text, const QStringList& sources, const CCdbSourceNames* names,
                  CdbTable& table)
        : m_tokens(text),
          m_names(names),
          m_table(table)
    {
        // Sources outside the project directory are listed by full path (with either separator
        // when the workspace came from Windows); their module is still the file name.
        for (const QString& source : sources) {
            const qsizetype slash = std::max(source.lastIndexOf(QLatin1Char('/')),
                                             source.lastIndexOf(QLatin1Char('\\')));
            m_sourceKeys.insert(source.mid(slash + 1).toCaseFolded());
        }
    }

    void Run()
    {
        std::string_view token;
        while (m_tokens.Next(kSetA, token)) {
            if (token == "L") {
                ReadL();
            } else if (token == "S") {
                ReadS();
            } else if (token == "T") {
                ReadT();
            }
        }
    }

private:
    CdbRecord& Keep(char type, char spec)
    {
        CdbRecord& record = m_table.emplace_back();
        record.RecordIndex = static_cast<int32_t>(m_table.size() - 1);
        record.RecordType = type;
        record.RecordSpec = spec;
        return record;
    }

    // File names repeat on every line record; share one string per name, and its source.
    QString FileName(std::string_view token)
    {
        if (token != m_lastFileToken) {
            m_lastFileToken.assign(token);
            m_lastFileName = ToText(token);
            m_lastFileAmbiguous = m_names != nullptr && m_names->Ambiguous(m_lastFileName);
            m_lastSource = m_names == nullptr ? m_lastFileName
                                              : m_names->SourceOf(m_lastFileName, QString());
        }
        return m_lastFileName;
    }

    // The source a C line record's file name stands for; by the record's symbol where several
    // sources carry that name.
    QString SourceOf(const QString& file, std::string_view line, std::string_view level,
                     std::string_view block) const
    {
        if (!m_lastFileAmbiguous) {
            return m_lastSource;
        }
        const QString symbol = QStringLiteral("C$%1$%2$%3$%4")
                                   .arg(file, ToText(line), ToText(level), ToText(block));
        return m_names->SourceOf(file, symbol);
    }

    // Compared without regard to case, through one set built for the file: the cost of an
    // assembler line record does not grow with the number of sources.
    bool IsProjectSource(const QString& name) const
    {
        return m_sourceKeys.contains(name.toCaseFolded());
    }

    void ReadL()
    {
        const std::string_view kind = m_tokens.Next(kSetA);
        if (kind == "C") {
            CdbRecord& r = Keep('L', 'C');
            const QString file = FileName(m_tokens.Next(kSetA));
            const std::string_view line = m_tokens.Next(kSetA);
            const std::string_view level = m_tokens.Next(kSetA);
            const std::string_view block = m_tokens.Next(kSetA);
            r.Name = SourceOf(file, line, level, block);
            r.Line = Decimal(line);
            r.Level = Decimal(level);
            r.Block = Decimal(block);
            r.Address = Hexadecimal(m_tokens.Next(kSetA));
        } else if (kind == "A") {
            const std::string_view module = m_tokens.Next(kSetA);
            QString name = ToText(module) + QStringLiteral(".asm");
            const std::string_view line = m_tokens.Next(kSetA);
            const QString source =
                m_names == nullptr
                    ? QString()
                    : m_names->AssemblerSourceOf(
                          ToText(module), QStringLiteral("A$%1$%2").arg(ToText(module), ToText(line)));
            if (!source.isEmpty()) {
                name = source;
            } else if (!IsProjectSource(name)) {
                return;  // the address is skipped by the main loop
            }
            CdbRecord& r = Keep('L', 'A');
            r.Name = name;
            r.Line = Decimal(line);
            r.Address = Hexadecimal(m_tokens.Next(kSetA));
        } else if (kind == "G" || kind == "XG") {
            CdbRecord& r = Keep('L', kind == "G" ? 'G' : 'X');
            r.Name = ToText(m_tokens.Next(kSetA));
            r.Level = Decimal(m_tokens.Next(kSetA));
            r.Block = Decimal(m_tokens.Next(kSetA));
            r.Address = Hexadecimal(m_tokens.Next(kSetA));
        } else if (kind.size() > 1 && (kind[0] == 'F' || kind.starts_with("XF"))) {
            const bool end = kind[0] == 'X';
            CdbRecord& r = Keep('L', end ? 'Y' : 'F');
            r.ScopeName = ToText(kind.substr(end ? 2 : 1));
            r.Name = ToText(m_tokens.Next(kSetA));
            r.Level = Decimal(m_tokens.Next(kSetA));
            r.Block = Decimal(m_tokens.Next(kSetA));
            r.Address = Hexadecimal(m_tokens.Next(kSetA));
        } else if (!kind.empty() && kind[0] == 'L') {
            CdbRecord& r = Keep('L', 'L');
            // SDCC 4.2 writes the scope as module.function; the owner is the function.
            std::string_view scope = kind.substr(1);
            const size_t dot = scope.rfind('.');
            if (dot != std::string_view::npos) {
                scope = scope.substr(dot + 1);
            }
            r.ScopeName = ToText(scope);
            r.LocalName = ToText(m_tokens.Next(kSetA));
            r.Level = Decimal(m_tokens.Next(kSetA));
            m_tokens.Next(kSetA);  // block, not kept
            r.Address = Hexadecimal(m_tokens.Next(kSetA));
        }
    }

    void ReadS()
    {
        const std::string_view scope = m_tokens.Next(kSetA);
        char spec = 0;
        if (scope == "G") {
            spec = 'G';
        } else if (scope.size() > 1 && (scope[0] == 'L' || scope[0] == 'F')) {
            spec = scope[0];
        } else {
            return;
        }
        CdbRecord& r = Keep('S', spec);
        if (spec != 'G') {
            // Locals name module.function (the owner is the function); file statics the module.
            std::string_view owner = scope.substr(1);
            const size_t dot = owner.rfind('.');
            if (spec == 'L' && dot != std::string_view::npos) {
                owner = owner.substr(dot + 1);
            }
            r.ScopeName = ToText(owner);
        }
        r.Name = ToText(m_tokens.Next(kSetA));
        r.Level = Decimal(m_tokens.Next(kSetA));
        r.Block = Decimal(m_tokens.Next(kSetB));
        ReadSymbolTail(m_tokens.RestOfLine(), r);
    }

    // "{<size>}<types>:<sign>),<space>,<on stack>,<offset>[,[<regs>]]" of an S record.
    static void ReadSymbolTail(std::string_view tail, CdbRecord& r)
    {
        const size_t open = tail.find('{');
        const size_t close = tail.find('}');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
            return;
        }
        // The toolchain writes the size in decimal ({16} for a 16-byte array).
        r.memory_size = Decimal(tail.substr(open + 1, close - open - 1));
        const size_t typeEnd = tail.find(':', close);
        const size_t parenEnd = tail.find(')', close);
        if (typeEnd == std::string_view::npos || parenEnd == std::string_view::npos ||
            parenEnd < typeEnd) {
            return;
        }
        const std::string_view chain = tail.substr(close + 1, typeEnd - close - 1);
        r.TypeChain = ToText(chain);
        const size_t comma = chain.find(',');
        const std::string_view type = chain.substr(0, comma);
        CopyTwo(r.dcl_type, type);
        if (type.starts_with("ST")) {
            r.StructName = ToText(type.substr(2));
        }
        if (HasTargetType(type) && comma != std::string_view::npos) {
            std::string_view target = chain.substr(comma + 1);
            target = target.substr(0, target.find(','));
            CopyTwo(r.target_type, target);
            if (target.starts_with("ST")) {
                r.StructName = ToText(target.substr(2));
            }
        }
        const std::string_view sign = tail.substr(typeEnd + 1, parenEnd - typeEnd - 1);
        r.sign = sign.empty() ? '\0' : sign[0];
        const std::string_view fields = tail.substr(parenEnd + 1);
        const size_t spaceAt = fields.find_first_not_of(", ");
        r.address_space = spaceAt == std::string_view::npos ? '\0' : fields[spaceAt];
        const size_t regsOpen = fields.find('[');
        const size_t regsClose = fields.find(']');
        if (regsOpen != std::string_view::npos && regsClose != std::string_view::npos &&
            regsClose > regsOpen) {
            r.Registers = ToText(fields.substr(regsOpen + 1, regsClose - regsOpen - 1));
        }
    }

    void ReadT()
    {
        const std::string_view file = m_tokens.Next(kSetA);
        if (file.empty() || file[0] != 'F') {
            return;
        }
        CdbRecord& r = Keep('T', 'F');
        r.StructName = ToText(m_tokens.Next(kSetC));
        r.ListStr = ToText(m_tokens.Next(kSetD));
    }

    CCdbTokenizer m_tokens;
    const CCdbSourceNames* m_names = nullptr;
    QSet<QString> m_sourceKeys;  // the sources' file names, case-folded
    CdbTable& m_table;
    std::string m_lastFileToken;
    QString m_lastFileName;
    QString m_lastSource;
    bool m_lastFileAmbiguous = false;
};

}  // namespace

void CCdbReader::CdbParse(std::string_view text, const QStringList& sources,
                          const CCdbSourceNames* names)
{
    m_table.clear();
    CRecordParser(text, sources, names, m_table).Run();
    m_index.Build(m_table);
}
