#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// frequen.txt: the clock table of the Hardware Configuration dialog, in the system directory.
// Tokens are separated by spaces, carriage returns and line feeds (a tab belongs to its token);
// the clock frequencies in MHz come first, then the token "last", then one PLL word per
// frequency in the same order. The text ends at a NUL byte, as the fixed text buffer the table
// was made for reads it.
//
// That buffer holds 599 characters. A longer file is refused with a message rather than cut:
// cutting would drop the words at its end, and a clock whose word was lost would keep the
// previous clock's PLL word without a word of warning.
class CFrequencyTable {
public:
    static inline const QString kFileName = QStringLiteral("frequen.txt");
    static constexpr qsizetype kMaxLength = 599;
    // The messages of a table that cannot be used: the path and the reason.
    static inline const QString kCannotCreate = QStringLiteral("Cannot create %1: %2");
    static inline const QString kCannotRead = QStringLiteral("Cannot read %1: %2");
    static inline const QString kTooLong =
        QStringLiteral("%1 holds %2 characters; at most 599 are allowed");

    // The content a missing file is created with: 26 clocks, "last", 26 words, each followed by
    // a line feed (486 characters).
    static QByteArray DefaultText();

    static CFrequencyTable Parse(QByteArrayView text);

    // Reads <directory>frequen.txt, creating it with the default content when it does not exist
    // (an existing file is never written). Nothing on failure, with the user's message in
    // *error: the file cannot be created or read, or is longer than kMaxLength.
    static std::optional<CFrequencyTable> Load(const QString& directory, QString* error);

    // The tokens before the first "last", and after it.
    const QStringList& Frequencies() const { return m_frequencies; }
    const QStringList& Words() const { return m_words; }

    // The 1-based position of the last frequency equal to the text (compared exactly), 0 when
    // none is.
    int PositionOf(const QString& clockText) const;
    // The word at a 1-based position, or nothing when the file has fewer words.
    std::optional<QString> WordAt(int position) const;

private:
    QStringList m_frequencies;
    QStringList m_words;
};
