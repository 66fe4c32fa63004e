/*
 * Tries the bytes as UTF-8 and falls back to Latin-1 when the decoder reports an error. Latin-1
 * maps each byte to the code point of the same value, so it cannot fail and converts back to the
 * same bytes. Decode keeps its choice in the object and Encode follows it, so edited text should
 * pass CanEncode first.
 */
#include "ide/gui/editor/SourceText.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

SourceText::LineEnd FirstLineEnd(const QByteArray& bytes)
{
    const qsizetype at = bytes.indexOf('\n');
    const qsizetype cr = bytes.indexOf('\r');
    // The earlier of the two decides: "a\r\nb" has cr 1 and at 2, hence CrLf, while "a\rb\n" gives
    // Cr.
    if (cr >= 0 && (at < 0 || cr < at)) {
        return (cr + 1 < bytes.size() && bytes[cr + 1] == '\n') ? SourceText::LineEnd::CrLf
                                                                : SourceText::LineEnd::Cr;
    }
    if (at >= 0) {
        return SourceText::LineEnd::Lf;
    }
    // A file without a line end (or a new one) gets the host-neutral style of the workspace files.
    return SourceText::LineEnd::CrLf;
}

}  // namespace

SourceText SourceText::Decode(const QByteArray& bytes)
{
    SourceText result;
    result.lineEnd = FirstLineEnd(bytes);
    const bool bom = bytes.startsWith(kBom);
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The QString type forces the conversion here; hasError() means nothing until it has run.
    const QString text = utf8.decode(bom ? bytes.mid(kBom.size()) : bytes);
    if (!utf8.hasError()) {
        result.text = text;
        result.encoding = bom ? Encoding::Utf8WithBom : Encoding::Utf8;
    } else {
        result.text = QString::fromLatin1(bytes);
        result.encoding = Encoding::Latin1;
    }
    return result;
}

QByteArray SourceText::Encode(const QString& editorText) const
{
    switch (encoding) {
    case Encoding::Utf8WithBom:
        return kBom + editorText.toUtf8();
    case Encoding::Latin1:
        return editorText.toLatin1();
    case Encoding::Utf8:
        break;
    }
    return editorText.toUtf8();
}

bool SourceText::CanEncode(const QString& editorText) const
{
    if (encoding != Encoding::Latin1) {
        return true;
    }
    // A euro sign (U+20AC) typed into a Latin-1 file fails this test, as it has no single-byte
    // form.
    return std::all_of(editorText.begin(), editorText.end(),
                       [](QChar c) { return c.unicode() < 0x100; });
}
