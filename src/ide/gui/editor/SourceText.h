#pragma once

#include <QByteArray>
#include <QString>

// A source file's bytes as editor text and back, unchanged: UTF-8 when the bytes are valid UTF-8
// (a byte-order mark is kept), else one character per byte (so a file in a legacy code page comes
// back byte for byte); the line ends are left as they are and the style of the first one is what
// new lines get.
struct SourceText {
    enum class LineEnd { CrLf, Lf, Cr };
    enum class Encoding { Utf8, Utf8WithBom, Latin1 };

    QString text;
    LineEnd lineEnd = LineEnd::CrLf;
    Encoding encoding = Encoding::Utf8;

    static SourceText Decode(const QByteArray& bytes);
    // The bytes to write for `text` in this file's encoding.
    QByteArray Encode(const QString& editorText) const;
    // Whether `editorText` can be written in this encoding without loss.
    bool CanEncode(const QString& editorText) const;
};
