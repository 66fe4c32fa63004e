#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// The number texts of the emulator commands, beyond the shared readers of "host/NumberText.h".
namespace LinkText {

// Hexadecimal after "0x" (after blanks), else decimal: NumberText's readers, so C-library
// semantics either way.
int ParseDecimalOrHex(QStringView text);

// A data address as the H/W BreakPoint dialog takes it: decimal digits, or "0x" and hexadecimal
// digits (blanks around it allowed), no greater than `highest`. No value for anything else.
std::optional<int> ParseDataAddress(QStringView text, int highest);

// "%N.NX" (upper case) or "%N.Nx": at least `digits` hexadecimal digits.
QByteArray Hex(std::uint32_t value, int digits, bool upperCase = true);

// The well-formed frames of a received text, each as "+$payload#HH", in order: a frame is '$',
// printable payload without '$' or '#', '#' and the two hexadecimal digits of the payload's
// byte sum. Bytes outside frames and frames whose sum does not match are left out; the empty
// text when none remains.
QByteArray VerifiedFrames(const QByteArray& text);

}  // namespace LinkText
