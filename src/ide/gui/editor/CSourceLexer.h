#pragma once

#include <Qsci/qscilexercustom.h>

#include <QColor>
#include <QFont>

#include <string_view>

// The colouring of every source document, whatever its extension: C rules carried from line to
// line (block comments, and a line ending in a backslash carries a line comment, string,
// character constant or preprocessor line into the next). Styles only the lines Scintilla asks
// for, starting from the state the previous line ended in (kept as Scintilla's line state), so a
// large file costs only its visible part.
class CSourceLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    enum Style {
        Default = 0,
        Keyword = 1,
        Comment = 2,
        Number = 3,
        Operator = 4,
        Preprocessor = 5,
        String = 6,
        Character = 7,
        StyleCount = 8
    };

    explicit CSourceLexer(QObject* parent = nullptr);

    const char* language() const override { return "C"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    void styleText(int start, int end) override;

    // Text colour of plain text and the page background (the editor settings).
    void SetTextColours(const QColor& text, const QColor& background);

    static bool IsKeyword(std::string_view word);
    static bool IsNumber(std::string_view word);

private:
    // What a line passes on to the next: the state its last character was in.
    enum Carry {
        CarryNone = 0,
        CarryBlockComment,
        CarryLineComment,
        CarryString,
        CarryCharacter,
        CarryPreprocessor
    };
    int StyleLine(const char* text, int length, int carry);
    void Emit(int length, int style);

    QColor m_text;
};
