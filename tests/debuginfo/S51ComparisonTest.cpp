// All 256 opcodes against the disassembler of s51 (the simulator of the SDCC package), an
// independent implementation of the 8051 instruction set. Allowed differences are those of
// text format and our own choices: a relative operand shows the stored offset where s51 shows the
// target, an AJMP/ACALL the target's low byte, a 16-bit immediate has no "#", a complemented bit
// no "/", and 0xA5 (undefined for s51) is DEC DPTR.
#include "TestEnvironment.h"
#include "debuginfo/CLineTable.h"
#include "debuginfo/Disassembler.h"
#include "debuginfo/OpcodeTable.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// The longest 8051 instruction has 3 bytes, so with 4 per opcode no instruction runs into the
// next.
constexpr int kStride = 4;  // opcode n sits at n * 4, followed by 0x12 0x34

// Writes one data record per 16 bytes: count, address with the high byte first, type 0, data,
// checksum. The address field has 16 bits, which limits the image to 64 KB.
QByteArray IntelHex(const std::vector<uint8_t>& image)
{
    QByteArray text;
    for (size_t at = 0; at < image.size(); at += 16) {
        const size_t count = std::min<size_t>(16, image.size() - at);
        QByteArray record;
        record.append(char(count)).append(char(at >> 8)).append(char(at & 0xFF)).append(char(0));
        for (size_t i = 0; i < count; ++i) {
            record.append(char(image[at + i]));
        }
        // The checksum brings the sum of the record's bytes to 0 modulo 256: 01 00 00 00 E4 add up
        // to 0xE5, so 0x1B follows.
        uint8_t sum = 0;
        for (char c : record) {
            sum = uint8_t(sum + uint8_t(c));
        }
        record.append(char(uint8_t(-sum)));
        text += ":" + record.toHex().toUpper() + "\n";
    }
    return text + ":00000001FF\n";
}

struct S51Line {
    int length;
    QString mnemonic;
    QStringList operands;
};

// Lines like "0x0104  ? 41 12    AJMP   0x0212".
std::map<int, S51Line> RunS51(const QString& s51, const QString& dir,
                              const std::vector<uint8_t>& image)
{
    const QString hex = dir + "/ops.hex";
    const QString commands = dir + "/commands.txt";
    QByteArray script = "file \"" + hex.toUtf8() + "\"\n";
    for (int op = 0; op < 256; ++op) {
        // Start and end are the same address, so each command asks for one instruction, and a
        // wrong length cannot shift the ones after it.
        script += QStringLiteral("dc 0x%1 0x%1\n").arg(op * kStride, 0, 16).toUtf8();
    }
    script += "quit\n";
    // The function returns a value, so ASSERT_TRUE would not compile here. It goes on after a
    // failure, and the caller's check for 256 entries catches missing output.
    EXPECT_TRUE(KorvanTest::WriteFile(hex, IntelHex(image)));
    EXPECT_TRUE(KorvanTest::WriteFile(commands, script));

    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(s51, {"-b", "-C", commands});
    EXPECT_TRUE(process.waitForFinished(30000));
    const QString output = QString::fromLatin1(process.readAllStandardOutput());

    static const QRegularExpression line(
        R"(^0x([0-9a-f]{4}) +\?? +((?:[0-9a-f]{2} )+) *(\S+) *(\S*))");
    std::map<int, S51Line> result;
    for (const QString& text : output.split('\n')) {
        const auto m = line.match(text);
        if (!m.hasMatch()) {
            continue;
        }
        const int address = m.captured(1).toInt(nullptr, 16);
        // Each byte is followed by a space, so empty parts are skipped to get the true count.
        // Splitting an empty operand text would give one empty string, hence the explicit empty
        // list.
        S51Line parsed{static_cast<int>(m.captured(2).split(' ', Qt::SkipEmptyParts).size()),
                       m.captured(3),
                       m.captured(4).isEmpty() ? QStringList{} : m.captured(4).split(',')};
        result.emplace(address, parsed);
    }
    return result;
}

// Reads hex with or without 0x and gives -1 for text that is not a number. A, AB and C are valid
// hex too, so these registers are compared as numbers, with the same value on both sides.
qint64 Number(QString text)
{
    text.remove('#').remove('/');
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 16);
    return ok ? value : -1;
}

TEST(DisassemblerVsS51, AllOpcodes)
{
    const QString s51 = QStandardPaths::findExecutable("s51");
    if (s51.isEmpty()) {
        GTEST_SKIP() << "s51 (Debian package sdcc-ucsim) is not installed";
    }
    std::vector<uint8_t> image(256 * kStride, 0x00);
    for (int op = 0; op < 256; ++op) {
        image[op * kStride] = uint8_t(op);
        // The two operand bytes differ, so swapped operands show up. Both are below 0x80, so
        // relative jumps go forward.
        image[op * kStride + 1] = 0x12;
        image[op * kStride + 2] = 0x34;
    }
    QTemporaryDir dir;
    const std::map<int, S51Line> reference = RunS51(s51, dir.path(), image);
    // The at() below throws for a missing address, so the test stops here when s51 printed too
    // little.
    ASSERT_EQ(256u, reference.size());

    CLineTable table;
    table.SetImage(image);
    table.SetCodeTop(static_cast<int>(image.size()) - 1);
    for (int op = 0; op < 256; ++op) {
        const int address = op * kStride;
        const S51Line& theirs = reference.at(address);
        QString text;
        QString offset;
        const int length = DisassembleAt(table, address, text, offset);
        SCOPED_TRACE(QStringLiteral("opcode 0x%1: ours \"%2\", s51 %3 %4")
                         .arg(op, 2, 16, QLatin1Char('0'))
                         .arg(text, theirs.mnemonic, theirs.operands.join(','))
                         .toStdString());
        EXPECT_EQ(theirs.length, length);
        if (op == 0xA5) {
            EXPECT_EQ("-", theirs.mnemonic);
            EXPECT_EQ("DEC DPTR", text);
            continue;
        }
        const QString mnemonic = text.section(' ', 0, 0);
        const QStringList operands =
            text.section(' ', 1).isEmpty() ? QStringList{} : text.section(' ', 1).split(',');
        EXPECT_EQ(theirs.mnemonic, mnemonic);
        ASSERT_EQ(theirs.operands.size(), operands.size());

        const OpcodeInfo& info = OpcodeAt(uint8_t(op));
        for (int i = 0; i < operands.size(); ++i) {
            const qint64 ours = Number(operands[i]);
            const qint64 s51Value = Number(theirs.operands[i]);
            switch (info.operands[i]) {
            case OpRel:
                // The offset is signed and counts from the next instruction: SJMP (0x80) at 0x200
                // with offset 0x12 gives 0x202 + 0x12 = 0x214.
                EXPECT_EQ(s51Value, (address + length + qint64(int8_t(ours))) & 0xFFFF)
                    << "operand " << i;
                break;
            case OpAddr11:
                // The target keeps the top five bits of the next instruction's address, and bits 8
                // to 10 come from the opcode. For 0x41 at 0x104 that is 0 | 0x200 | 0x12 = 0x212.
                EXPECT_EQ(s51Value, ((address + 2) & 0xF800) | ((op >> 5) << 8) | ours)
                    << "operand " << i;
                break;
            case OpData16:
                EXPECT_EQ("#" + operands[i], theirs.operands[i]);
                break;
            case OpNotBit:
                EXPECT_EQ("/" + operands[i], theirs.operands[i]);
                break;
            default:
                // Numbers are compared by value, so their spelling may differ, but both sides must
                // agree on the "#" that tells an immediate from an address. Names must match as
                // text.
                if (ours >= 0) {
                    EXPECT_EQ(s51Value, ours) << "operand " << i;
                    EXPECT_EQ(operands[i].startsWith('#'), theirs.operands[i].startsWith('#'))
                        << "operand " << i;
                } else {
                    EXPECT_EQ(theirs.operands[i], operands[i]);
                }
                break;
            }
        }
    }
}

}  // namespace
