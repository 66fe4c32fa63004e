/*
 * Turns parsed CDB records and line table entries into plain text, one line each, so that two
 * states can be compared as strings. The record dump goes through the Field overloads, which drop
 * empty and zero values; the line table dump prints fixed columns and disassembles the code at
 * each entry's address.
 */
#include "DebugInfoDump.h"

#include "debuginfo/CLineTable.h"
#include "debuginfo/Disassembler.h"

#include <cstring>

namespace {

QString Hex(qint64 value)
{
    return QStringLiteral("0x") + QString::number(value, 16);
}

void Field(QString& out, const char* key, const QString& value)
{
    if (!value.isEmpty()) {
        out += QLatin1Char(' ') + QLatin1String(key) + QLatin1Char('=') + value;
    }
}

// Zero counts as not filled, so a record with level 0 and one without a level dump alike.
void Field(QString& out, const char* key, qint64 value)
{
    if (value != 0) {
        Field(out, key, QString::number(value));
    }
}

// The length is bounded by size because a full array may have no terminator; a single NUL
// character gives an empty string, which Field then drops.
QString Chars(const char* text, size_t size)
{
    return QString::fromLatin1(text, static_cast<qsizetype>(strnlen(text, size)));
}

}  // namespace

QString DumpCdbTable(const CdbTable& table)
{
    QString out;
    for (const CdbRecord& r : table) {
        out += QStringLiteral("#%1 %2:%3")
                   .arg(r.RecordIndex)
                   .arg(QLatin1Char(r.RecordType))
                   .arg(QLatin1Char(r.RecordSpec));
        Field(out, "name", r.Name);
        Field(out, "line", r.Line);
        Field(out, "level", r.Level);
        Field(out, "block", r.Block);
        // Zero has to be tested before formatting: Hex(0) is "0x0", which is not empty, so the
        // text overload of Field would print it.
        if (r.Address != 0) {
            Field(out, "address", Hex(r.Address));
        }
        Field(out, "size", r.memory_size);
        Field(out, "dcl", Chars(r.dcl_type, 4));
        Field(out, "target", Chars(r.target_type, 4));
        Field(out, "sign", Chars(&r.sign, 1));
        Field(out, "space", Chars(&r.address_space, 1));
        Field(out, "struct", r.StructName);
        Field(out, "list", r.ListStr);
        Field(out, "scope", r.ScopeName);
        Field(out, "local", r.LocalName);
        out += QLatin1Char('\n');
    }
    return out;
}

QString DumpLineTable(const CLineTable& table)
{
    QString out = QStringLiteral("code top %1, %2 entries\n")
                      .arg(Hex(table.CodeTop()))
                      .arg(table.EntryCount());
    for (int i = 0; i < table.EntryCount(); ++i) {
        const LineEntry& e = table.Entry(i);
        QString text;
        QString offset;
        DisassembleAt(table, e.address, text, offset);
        // The last two texts go in through one arg call, so a percent sequence inside offset is
        // not taken for the next place marker.
        out += QStringLiteral("%1 src=%2 0x%3 %4:%5 exact=%6 lang=%7 next=0x%8 | %9 | %10\n")
                   .arg(e.sequence)
                   .arg(e.sourceIndex)
                   .arg(e.address, 4, 16, QLatin1Char('0'))
                   .arg(e.filename)
                   .arg(e.line)
                   .arg(e.exact)
                   .arg(e.lang)
                   .arg(e.next_address, 4, 16, QLatin1Char('0'))
                   .arg(offset, text);
    }
    return out;
}
