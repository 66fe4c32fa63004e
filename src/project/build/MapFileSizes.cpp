#include "build/MapFileSizes.h"

#include "host/NumberText.h"
#include "settings/ToolchainProfile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cctype>

namespace {

// A size file stays small; anything larger is not a map this build wrote.
constexpr qint64 kMaxMapBytes = 64LL * 1024 * 1024;

bool IsSeparator(char c)
{
    return c == ' ' || c == '\r' || c == '\n';
}

QList<QByteArray> Tokens(const QByteArray& text)
{
    QList<QByteArray> tokens;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSeparator(text[i])) {
            ++i;
        }
        const qsizetype start = i;
        while (i < text.size() && !IsSeparator(text[i])) {
            ++i;
        }
        // Separators at the end of the text leave nothing to collect, so no empty token is stored.
        if (i > start) {
            tokens << text.mid(start, i - start);
        }
    }
    return tokens;
}

int Hex(const QByteArray& token)
{
    const std::uint32_t value = NumberText::ParseHex(QString::fromLatin1(token));
    // Capped before the cast so that a large value cannot turn negative: FFFFFFFF gives
    // 0x7FFFFFFF.
    return value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(value);
}

// The token `offset` places after the first token equal to `key`, as hexadecimal; 0 without.
int TokenAfter(const QList<QByteArray>& tokens, const char* key, int offset)
{
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == key) {
            // Only the first occurrence of the key counts; if the map ends before the wanted
            // token, the result is 0.
            return i + offset < tokens.size() ? Hex(tokens[i + offset]) : 0;
        }
    }
    return 0;
}

bool IsHexDigits(const QByteArray& token)
{
    if (token.isEmpty()) {
        return false;
    }
    for (char c : token) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// The Size column of the area line of `area`, 0 when the map has none.
int AreaSize(const QByteArray& map, const char* area)
{
    for (const QByteArray& line : map.split('\n')) {
        const QList<QByteArray> t = Tokens(line);
        // The length test must come first because it guards the indexing. In "XSEG 00000001
        // 00000020 = 32." the third token gives 0x20, which is 32; "XSEG = 0x0001" has only three
        // tokens and is passed over.
        if (t.size() >= 4 && t[0] == area && IsHexDigits(t[1]) && IsHexDigits(t[2]) &&
            t[3] == "=") {
            return Hex(t[2]);
        }
    }
    return 0;
}

std::optional<QByteArray> ReadSmallFile(const QString& path)
{
    QFile file(path);
    const QFileInfo info(path);
    // The size is checked before readAll, which would load the whole file into memory.
    if (!info.isFile() || info.size() > kMaxMapBytes || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

}  // namespace

DataSizes ParseClassicMap(const QByteArray& map)
{
    const QList<QByteArray> tokens = Tokens(map);
    return {TokenAfter(tokens, ".bss", 1), TokenAfter(tokens, ".iseg", 2),
            TokenAfter(tokens, ".xseg", 1)};
}

int CountMemDataCells(const QByteArray& mem)
{
    int cells = 0;
    for (const QByteArray& line : mem.split('\n')) {
        // "0x00:|0|0|a|b|S| ..." rows of the internal RAM layout.
        const qsizetype bar = line.indexOf(":|");
        if (!line.startsWith("0x") || bar < 0) {
            continue;
        }
        // A cell holds a module's mark: 'a' to 'z' for the first 26 modules, other letters for
        // the rest. The legend's own marks are register banks (0-3), bit registers (T), bits (B),
        // overlays (Q), idata (I), the stack (S) and absolute areas (A); blank is free.
        static const QByteArray kNotData = "0123TBQISA ";
        for (qsizetype i = bar + 2; i + 1 < line.size(); i += 2) {
            const char c = line[i];
            if (line[i - 1] == '|' && line[i + 1] == '|' && !kNotData.contains(c)) {
                ++cells;
            }
        }
    }
    return cells;
}

bool IsSdccLinkerMap(const QByteArray& map)
{
    return map.contains("sdld");
}

DataSizes ParseNewStyleMap(const QByteArray& map, const std::optional<QByteArray>& mem)
{
    DataSizes sizes{AreaSize(map, "DSEG"), AreaSize(map, "ISEG"), AreaSize(map, "XSEG")};
    // A ".mem" file that was read but is empty still replaces the DSEG figure, with 0; only an
    // absent one keeps it.
    if (mem && IsSdccLinkerMap(map)) {
        sizes.data = CountMemDataCells(*mem);
    }
    return sizes;
}

DataSizes ReadDataSizes(int style, const QString& mapPath)
{
    if (style == kStyleKeil) {
        return {};
    }
    const std::optional<QByteArray> map = ReadSmallFile(mapPath);
    if (!map) {
        return {};
    }
    if (style == kStyleClassic) {
        return ParseClassicMap(*map);
    }
    QString memPath = mapPath;
    // "out.map" leads to "out.mem"; a path without the suffix just gets ".mem" appended.
    if (memPath.endsWith(u".map", Qt::CaseInsensitive)) {
        memPath.chop(4);
    }
    return ParseNewStyleMap(*map, ReadSmallFile(memPath + ".mem"));
}
