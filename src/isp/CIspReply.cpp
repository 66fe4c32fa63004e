/*
 * Turns fixed positions of a reply's text into bytes, with a lenient read for single fields and a
 * strict check of the whole data part.
 */
#include "isp/CIspReply.h"

#include "host/NumberText.h"

#include <QString>

namespace {

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::uint8_t CIspReply::Field(int position) const
{
    const QByteArray field = m_text.mid(position, 2);
    return static_cast<std::uint8_t>(NumberText::ParseHex(QString::fromLatin1(field)) & 0xFF);
}

std::uint8_t CIspReply::Code() const
{
    return Field(1);
}

std::uint8_t CIspReply::Value(int k) const
{
    return Field(4 + 2 * k);
}

bool CIspReply::HasValues(int count) const
{
    const qsizetype end = 4 + 2 * static_cast<qsizetype>(count);
    // For count 1 the end is 6: the text needs at least seven characters, and the size test guards
    // the index.
    if (count < 0 || m_text.size() <= end || m_text[end] != '#') {
        return false;
    }
    for (qsizetype i = 4; i < end; ++i) {
        if (!IsHexDigit(m_text[i])) {
            return false;
        }
    }
    return true;
}
