/*
 * Converts between text and numbers for the emulator commands and cuts received bytes down to
 * intact frames. The functions share no state. The two parsers differ in strictness: one passes
 * its text to the shared readers, the other returns no value when its checks fail.
 */
#include "link/LinkText.h"

#include "host/NumberText.h"

namespace LinkText {

int ParseDecimalOrHex(QStringView text)
{
    if (text.trimmed().startsWith(u"0x")) {
        return static_cast<int>(NumberText::ParseHex(text));
    }
    return NumberText::ParseDecimal(text);
}

std::optional<int> ParseDataAddress(QStringView text, int highest)
{
    QStringView digits = text.trimmed();
    int base = 10;
    if (digits.startsWith(u"0x") || digits.startsWith(u"0X")) {
        digits = digits.mid(2);
        base = 16;
    }
    // At most eight digits keep the value within 64 bits (0xFFFFFFFF at most), so the range check
    // sees it whole before the cast narrows it.
    if (digits.isEmpty() || digits.size() > 8) {
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = digits.toString().toLongLong(&ok, base);
    // toLongLong takes a sign; an address has none.
    if (!ok || value < 0 || value > highest || digits.front() == u'+' || digits.front() == u'-') {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

QByteArray Hex(std::uint32_t value, int digits, bool upperCase)
{
    QByteArray out = QByteArray::number(value, 16);
    if (upperCase) {
        out = out.toUpper();
    }
    // Pads but never cuts: 0x7B with 4 digits gives "007B", while 0x12345 stays "12345".
    if (out.size() < digits) {
        out.prepend(QByteArray(digits - out.size(), '0'));
    }
    return out;
}

}  // namespace LinkText

namespace LinkText {

QByteArray VerifiedFrames(const QByteArray& text)
{
    QByteArray frames;
    qsizetype start = text.indexOf('$');
    while (start >= 0) {
        qsizetype end = start + 1;
        unsigned sum = 0;
        while (end < text.size() && text[end] != '#' && text[end] != '$' && text[end] >= ' ' &&
               text[end] <= '~') {
            sum += static_cast<unsigned char>(text[end]);
            ++end;
        }
        if (end + 2 < text.size() && text[end] == '#') {
            const int high = NumberText::HexDigitValue(QLatin1Char(text[end + 1]));
            const int low = NumberText::HexDigitValue(QLatin1Char(text[end + 2]));
            // For "$OK#9a" the sum is 0x4F + 0x4B = 0x9A, a match.
            if (high >= 0 && low >= 0 && static_cast<unsigned>(high * 16 + low) == (sum & 0xFF)) {
                // The '+' is added whatever was received, so a first payload starts at the third
                // character, where reply routing looks.
                frames += '+' + text.mid(start, end + 3 - start);
                start = text.indexOf('$', end + 3);
                continue;
            }
        }
        // Resuming just after the failed '$' lets "$O$OK#9a" still yield "+$OK#9a".
        start = text.indexOf('$', start + 1);
    }
    return frames;
}

}  // namespace LinkText
