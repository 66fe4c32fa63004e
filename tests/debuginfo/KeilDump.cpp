/*
 * Turns a table of record items into plain text, one line per item, so that two tables can be
 * compared as strings. The loop writes the part common to all items and appends what KindText
 * makes of the rest. The helpers keep no state, so equal items give equal text.
 */
#include "KeilDump.h"

namespace {

QString Hex(int value)
{
    return QStringLiteral("0x") + QString::number(value, 16);
}

QString KindText(const KeilItem& item)
{
    // Line items, symbols and plain debug items share record type 0x22, so the first two must be
    // recognised before the switch, which would print them as debug.
    if (item.IsLineItem()) {
        return QStringLiteral("line %1:%2 %3").arg(Hex(item.offset)).arg(item.line).arg(item.file);
    }
    if (item.IsSymbol()) {
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(item.defType == KeilItem::kPublicSymbols ? "public" : "local")
            .arg(item.segmentType)
            .arg(Hex(item.offset), Hex(item.typeIndex), item.name);
    }
    switch (item.recordType) {
    case KeilItem::kContent:
        return QStringLiteral("content seg %1 at %2")
            .arg(item.segmentId)
            .arg(Hex(item.contentOffset));
    case KeilItem::kScope:
        return QStringLiteral("scope %1 %2").arg(item.blockType).arg(item.scopeName);
    case KeilItem::kTypes: {
        QString text = QStringLiteral("type ") + Hex(item.typeTag);
        if (item.typeTag == KeilItem::kMemberList) {
            text += QStringLiteral(" members ") + item.memberText;
        } else if (item.typeTag == KeilItem::kArray || item.typeTag == KeilItem::kPointer) {
            text += QStringLiteral(" size %1 base %2").arg(item.size).arg(Hex(item.base));
        } else if (item.typeTag == KeilItem::kStructure) {
            text += QStringLiteral(" size %1 list %2 base %3")
                        .arg(item.size)
                        .arg(Hex(item.memberList), Hex(item.base));
        }
        return text;
    }
    case KeilItem::kDebugItems:
        return QStringLiteral("debug %1").arg(item.defType);
    case KeilItem::kSourceName:
        return QStringLiteral("source ") + item.name;
    // An empty text tells the caller to end the line after the length, as for types 0x02 and 0x0E.
    default:
        return QString();
    }
}

}  // namespace

QString DumpKeilItems(const KeilItemTable& items)
{
    QString dump;
    for (const KeilItem& item : items) {
        // Items of one record share its number, so a record with four line entries gives four
        // lines that start alike.
        QString line = QStringLiteral("#%1 %2 len %3")
                           .arg(item.index)
                           .arg(Hex(item.recordType))
                           .arg(item.recordLength);
        const QString kind = KindText(item);
        if (!kind.isEmpty()) {
            line += u' ' + kind;
        }
        dump += line + u'\n';
    }
    return dump;
}
