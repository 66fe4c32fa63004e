// The typed-value layer: SDCC's type records read into C types, bytes shown as C prints them,
// and what a user types read back into bytes by the type.
#include "debuginfo/ValueType.h"

#include <gtest/gtest.h>

namespace {

// QByteArray::fromHex skips characters that are not hex digits instead of failing, so a typo in a
// row's byte text shows up only as a wrong or shortened value.
QByteArray Bytes(const char* hex)
{
    return QByteArray::fromHex(hex);
}

TEST(ValueTypeTest, CdbTypeChainsGiveKindSizeSignAndTarget)
{
    // The size passed in is that of the whole array: 16 bytes over 8 elements agree with the 2
    // bytes expected of the int target.
    const ValueType array = ParseCdbType(u"DA8d,SI", 16, 'S');
    EXPECT_EQ(array.kind, ValueType::Kind::Array);
    EXPECT_EQ(array.count, 8);
    ASSERT_TRUE(array.target);
    EXPECT_EQ(array.target->size, 2);
    EXPECT_TRUE(array.target->isSigned);

    // The chain of a generic pointer does not say where it leads, so pointee stays None; the area
    // is known only once the pointer's three bytes are read, from the last of them.
    const ValueType generic = ParseCdbType(u"DG,STrec", 3, 'S');
    EXPECT_EQ(generic.kind, ValueType::Kind::Pointer);
    EXPECT_EQ(generic.pointee, MemoryArea::None);
    EXPECT_EQ(generic.size, 3);
    ASSERT_TRUE(generic.target);
    EXPECT_EQ(generic.target->tag, "rec");

    const ValueType xdataPointer = ParseCdbType(u"DX,SI", 2, 'S');
    EXPECT_EQ(xdataPointer.pointee, MemoryArea::Xdata);
    // The two sizes mean different things although both are 2 here: size is the pointer's own
    // width, TargetSize() the width of the int it leads to.
    EXPECT_EQ(xdataPointer.size, 2);
    EXPECT_EQ(xdataPointer.TargetSize(), 2);

    // The number before the $ is the lowest bit and the one after it the width, so this field
    // covers bits 3 and 4.
    const ValueType bitField = ParseCdbType(u"SB3$2", 1, 'U');
    EXPECT_EQ(bitField.bitStart, 3);
    EXPECT_EQ(bitField.bitWidth, 2);

    EXPECT_EQ(ParseCdbType(u"DF,SI", 2, 'S').kind, ValueType::Kind::Function);
    EXPECT_EQ(ParseCdbType(u"SF", 4, 'S').kind, ValueType::Kind::Float);
    // The size takes part in choosing the kind: the same letters are a float at 4 bytes and
    // Unknown at 8. An unreadable chain also yields Unknown, so callers have to expect that kind.
    EXPECT_EQ(ParseCdbType(u"SF", 8, 'S').kind, ValueType::Kind::Unknown);
    EXPECT_EQ(ParseCdbType(u"QQ", 2, 'S').kind, ValueType::Kind::Unknown);
}

// Type x bytes (lowest address first, as the emulator sends them) -> the decimal text.
TEST(ValueTypeTest, ValuesShowAsCPrintsThem)
{
    // Integers are put together from the low byte up and then read by the sign: fb ff gives
    // 0xFFFB, which is 65531 - 65536 = -5 when signed. A signed bit-field takes its sign from its
    // own top bit, not the byte's, so four set bits of 0f are -1.
    const struct {
        const char* chain;
        int size;
        char sign;
        const char* bytes;
        const char* shown;
    } rows[] = {
        {"SC", 1, 'S', "ff", "-1"},
        {"SC", 1, 'U', "ff", "255"},
        {"SC", 1, 'U', "41", "65 'A'"},
        {"SC", 1, 'S', "80", "-128"},
        {"SC", 1, 'U', "7f", "127"},  // DEL is no printable character
        {"SI", 2, 'S', "fbff", "-5"},
        {"SI", 2, 'U', "60ea", "60000"},
        {"SI", 2, 'S', "0080", "-32768"},
        {"SL", 4, 'S', "6079feff", "-100000"},
        {"SL", 4, 'U', "efbeadde", "3735928559"},
        {"SL", 4, 'S', "ffffff7f", "2147483647"},
        {"SF", 4, 'S', "0000c03f", "1.5"},
        {"SF", 4, 'S', "cdcccc3d", "0.1"},
        {"SF", 4, 'S', "000080ff", "-inf"},
        {"SB2$3", 1, 'U', "1c", "7"},  // bits 2 to 4
        {"SB0$4", 1, 'S', "0f", "-1"},
        {"DG,SC", 3, 'U', "340040", "0x0034 idata"},  // the tag byte names the area
        {"DG,SC", 3, 'U', "010000", "0x0001 xdata"},
        {"DG,SC", 3, 'U', "930180", "0x0193 code"},
        {"DG,SC", 3, 'U', "100060", "0x0010 pdata"},
        {"DG,SC", 3, 'U', "100011", "0x110010 (unknown area)"},  // all of it
        {"DX,SI", 2, 'S', "0600", "0x0006 xdata"},
        {"DC,SC", 2, 'U', "8401", "0x0184 code"},
        {"SI", 2, 'S', "fb", ""},  // short bytes show nothing
    };
    for (const auto& row : rows) {
        const ValueType type = ParseCdbType(QString::fromLatin1(row.chain), row.size, row.sign);
        EXPECT_EQ(TypedValue::Decimal(type, Bytes(row.bytes), false), row.shown)
            << row.chain << ' ' << row.bytes;
    }
}

TEST(ValueTypeTest, BigEndianBytesServeTheOtherToolsOrder)
{
    // The byte order is applied before the sign: ff fb read high byte first is 0xFFFB again, hence
    // the same -5 as fb ff in the other order.
    EXPECT_EQ(TypedValue::Decimal(ParseCdbType(u"SI", 2, 'S'), Bytes("fffb"), true), "-5");
    EXPECT_EQ(TypedValue::Pattern(ValueType::Unsigned(2), Bytes("1234"), true), 0x1234u);
    EXPECT_EQ(TypedValue::Pattern(ValueType::Unsigned(2), Bytes("1234"), false), 0x3412u);
}

// What is typed -> the bytes written (lowest address first), or a refusal.
TEST(ValueTypeTest, TypedTextIsReadByTheTypeAndTheColumn)
{
    // A decimal number must fit the type's range, while 0x text is taken as a bit pattern: 0xFFFB
    // passes for a signed int although 65531 is above 32767. The whole text has to be a number, so
    // 12abc is refused rather than read as 12.
    const struct {
        const char* chain;
        int size;
        char sign;
        const char* text;
        bool hexColumn;
        const char* bytes;  // nullptr: refused
    } rows[] = {
        {"SI", 2, 'S', "-5", false, "fbff"},
        {"SI", 2, 'S', "4660", false, "3412"},
        {"SI", 2, 'S', "0xFFFB", false, "fbff"},  // a pattern
        {"SI", 2, 'S', "ff", true, "ff00"},       // the hex column reads hexadecimal
        {"SI", 2, 'S', "ff", false, nullptr},
        {"SI", 2, 'S', "40000", false, nullptr},  // past a signed int
        {"SI", 2, 'S', "-32769", false, nullptr},
        {"SI", 2, 'U', "65535", false, "ffff"},
        {"SI", 2, 'U', "-1", false, nullptr},
        {"SC", 1, 'U', "300", false, nullptr},
        {"SC", 1, 'U', "'A'", false, "41"},
        {"SC", 1, 'S', "-128", false, "80"},
        {"SL", 4, 'U', "0xDEADBEEF", false, "efbeadde"},
        {"SL", 4, 'S', "-100000", false, "6079feff"},
        {"SF", 4, 'S', "1.5", false, "0000c03f"},
        {"SF", 4, 'S', "1e40", false, nullptr},  // past a float
        {"SF", 4, 'S', "abc", false, nullptr},
        {"STrec", 7, 'S', "1", false, nullptr},  // a structure is no single value
        {"DA8d,SI", 16, 'S', "1", false, nullptr},
        {"SB0$3", 1, 'U', "1", false, nullptr},  // bit-fields go through the memory window
        {"DX,SI", 2, 'S', "0x0100", false, "0001"},
        {"SI", 2, 'S', "", false, nullptr},
        {"SI", 2, 'S', "12abc", false, nullptr},
    };
    for (const auto& row : rows) {
        const ValueType type = ParseCdbType(QString::fromLatin1(row.chain), row.size, row.sign);
        QString error;
        const auto bytes = TypedValue::Parse(type, QString::fromLatin1(row.text), row.hexColumn,
                                             &error);
        if (row.bytes == nullptr) {
            EXPECT_FALSE(bytes.has_value()) << row.chain << ' ' << row.text;
            // A refusal must also explain itself: an empty result without an error text fails the
            // row.
            EXPECT_FALSE(error.isEmpty()) << row.chain << ' ' << row.text;
        } else {
            // The assertion has to come before the dereference below; when it fails, the rows
            // after this one are not run.
            ASSERT_TRUE(bytes.has_value()) << row.chain << ' ' << row.text << ": "
                                           << error.toStdString();
            // toHex() writes lower-case digits, so the expected bytes in the table must be
            // lower-case too.
            EXPECT_EQ(bytes->toHex(), QByteArray(row.bytes)) << row.chain << ' ' << row.text;
        }
    }
}

TEST(ValueTypeTest, GenericPointersLeadToTheAreaTheirTagNames)
{
    const ValueType pointer = ParseCdbType(u"DG,SI", 3, 'S');
    // The low two bytes 08 00 form the address 0x0008 and the third, 0x40, is the tag that selects
    // idata.
    const auto target = TypedValue::PointerTarget(pointer, Bytes("080040"));
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->area, MemoryArea::Idata);
    EXPECT_EQ(target->address, 0x08u);
    EXPECT_EQ(target->type.size, 2);
    // Without its third byte a generic pointer has no area, and 0x22 below is a tag that names
    // none; both give no target instead of a default area.
    EXPECT_FALSE(TypedValue::PointerTarget(pointer, Bytes("0800")).has_value());
    EXPECT_FALSE(TypedValue::PointerTarget(pointer, Bytes("080022")).has_value());
    // Checks that the two conversions undo each other for these areas, whatever the tag values
    // are.
    for (MemoryArea area : {MemoryArea::Xdata, MemoryArea::Idata, MemoryArea::Pdata,
                            MemoryArea::Code}) {
        EXPECT_EQ(GenericPointer::AreaOfTag(GenericPointer::TagOfArea(area)), area);
    }
}

}  // namespace
