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
