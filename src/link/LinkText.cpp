#include "link/LinkText.h"

namespace LinkText {

namespace {

qsizetype SkipBlanks(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' ||
                               text[i] == u'\n' || text[i] == u'\v' || text[i] == u'\f')) {
        ++i;
    }
    return i;
}

}  // namespace

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

int ParseDecimal(QStringView text)
{
    qsizetype i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10u + static_cast<std::uint32_t>(text[i].unicode() - u'0');
    }
    return static_cast<int>(negative ? 0u - value : value);
}

std::uint32_t ParseHex(QStringView text)
{
    std::uint32_t value = 0;
    for (qsizetype i = SkipBlanks(text); i < text.size() && HexDigitValue(text[i]) >= 0; ++i) {
        value = (value << 4) | static_cast<std::uint32_t>(HexDigitValue(text[i]));
    }
    return value;
}

int ParseDecimalOrHex(QStringView text)
{
    const QStringView rest = text.mid(SkipBlanks(text));
    if (rest.startsWith(u"0x")) {
        return static_cast<int>(ParseHex(rest.mid(2)));
    }
    return ParseDecimal(rest);
}

QByteArray Hex(std::uint32_t value, int digits, bool upperCase)
{
    QByteArray out = QByteArray::number(value, 16);
    if (upperCase) {
        out = out.toUpper();
    }
    if (out.size() < digits) {
        out.prepend(QByteArray(digits - out.size(), '0'));
    }
    return out;
}

}  // namespace LinkText
