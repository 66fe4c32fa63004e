#pragma once

#include <QByteArray>

#include <cstdint>

// A reply of the writer as the reply slot delivered it. Grammar (positions in the text):
//   0 any leading character; 1-2 the reply code, two hexadecimal digits; 3 a separator;
//   4 + 2k and 5 + 2k data value k; then '#' and two characters.
// Code() and Value() read as the programs always have: a field is hexadecimal up to its first
// character that is not (so "8#" is 8), and characters missing from a short reply read as
// nothing (0). Values() is the strict reading for replies that carry data: every value present
// as two hexadecimal digits and '#' right after the last, so a cut, padded or corrupted reply is
// refused instead of read as zeros.
class CIspReply {
public:
    CIspReply() = default;
    explicit CIspReply(QByteArray text) : m_text(std::move(text)) {}

    const QByteArray& Text() const { return m_text; }
    std::uint8_t Code() const;
    std::uint8_t Value(int k) const;
    // True when exactly `count` values follow the code, as the grammar above says.
    bool HasValues(int count) const;

private:
    std::uint8_t Field(int position) const;

    QByteArray m_text;
};
