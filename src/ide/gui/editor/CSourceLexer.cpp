/*
 * Colours C-like source text in the Scintilla editor, working in whole lines. Scintilla's request
 * enters at styleText, which widens it to full lines and passes each line to StyleLine together
 * with the state the line before ended in. StyleLine cuts the line into runs of one style, asking
 * IsKeyword and IsNumber about each word outside comments, strings and directives, and sends the
 * runs through Emit. Runs are laid end to end, so those of a line must add up to its exact length.
 * The plain text colour is shared state: SetTextColours sets it and defaultColor reads it.
 */
#include "ide/gui/editor/CSourceLexer.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <vector>

namespace {

// Exact and case-sensitive; the list also holds words of related languages.
const std::vector<std::string_view>& Keywords()
{
    // Built and sorted once, on first use. The views point at string literals, so they stay valid
    // for the whole run of the program.
    static const std::vector<std::string_view> words = [] {
        std::vector<std::string_view> list = {"__asm",
                                              "enum",
                                              "__multiple_inheritance",
                                              "template",
                                              "auto",
                                              "__except",
                                              "__single_inheritance",
                                              "this",
                                              "__based",
                                              "explicit",
                                              "__virtual_inheritance",
                                              "thread",
                                              "bool",
                                              "extern",
                                              "mutable",
                                              "throw",
                                              "break",
                                              "false",
                                              "naked",
                                              "true",
                                              "case",
                                              "__fastcall",
                                              "namespace",
                                              "try",
                                              "catch",
                                              "__finally",
                                              "new",
                                              "__try",
                                              "__cdecl",
                                              "float",
                                              "operator",
                                              "typedef",
                                              "char",
                                              "for",
                                              "private",
                                              "typeid",
                                              "class",
                                              "friend",
                                              "protected",
                                              "typename",
                                              "const",
                                              "goto",
                                              "public",
                                              "union",
                                              "const_cast",
                                              "if",
                                              "register",
                                              "unsigned",
                                              "continue",
                                              "inline",
                                              "reinterpret_cast",
                                              "using",
                                              "__declspec",
                                              "__inline",
                                              "return",
                                              "uuid",
                                              "default",
                                              "int",
                                              "short",
                                              "__uuidof",
                                              "delete",
                                              "__int8",
                                              "signed",
                                              "virtual",
                                              "dllexport",
                                              "__int16",
                                              "sizeof",
                                              "void",
                                              "dllimport",
                                              "__int32",
                                              "static",
                                              "volatile",
                                              "do",
                                              "__int64",
                                              "static_cast",
                                              "wmain",
                                              "double",
                                              "__leave",
                                              "__stdcall",
                                              "while",
                                              "dynamic_cast",
                                              "long",
                                              "struct",
                                              "xalloc",
                                              "else",
                                              "main",
                                              "switch",
                                              "interface",
                                              "persistent",
                                              "_persistent",
                                              "transient",
                                              "depend",
                                              "ondemand",
                                              "cset",
                                              "useindex",
                                              "indexdef"};
        // IsKeyword does a binary search, so the list must be in byte order; sorting here lets a
        // new word be added above at any place.
        std::sort(list.begin(), list.end());
        return list;
    }();
    return words;
}

bool IsWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c >= 0x80;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The colours of the kit's indices, as 0x00BBGGRR in the settings' terms.
QColor FromBgr(unsigned value)
{
    // Red is the low byte: 0xC08000 gives red 0x00, green 0x80 and blue 0xC0.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

}  // namespace

CSourceLexer::CSourceLexer(QObject* parent) : QsciLexerCustom(parent), m_text(Qt::black)
{}

bool CSourceLexer::IsKeyword(std::string_view word)
{
    return std::binary_search(Keywords().begin(), Keywords().end(), word);
}

bool CSourceLexer::IsNumber(std::string_view word)
{
    // 0x1F passes, while 0x1G and 0xFFu are refused here without reaching the decimal test. A bare
    // 0x is too short for this branch and fails below on its x.
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        return std::all_of(word.begin() + 2, word.end(), IsHexDigit);
    }
    // The test for an empty word must come first, since word[0] needs at least one character.
    if (word.empty() || !IsDigit(word[0])) {
        return false;
    }
    // Looks at the kind of characters, not their order: 1e5 passes and so does 1.2.3. A suffix, as
    // in 10u, makes the word plain text.
    return std::all_of(word.begin() + 1, word.end(), [](char c) {
        return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
    });
}

// QScintilla takes an empty description to mean that the style does not exist, so a new style
// needs a name here before it can be shown.
QString CSourceLexer::description(int style) const
{
    switch (style) {
    case Default:
        return QStringLiteral("Default");
    case Keyword:
        return QStringLiteral("Keyword");
    case Comment:
        return QStringLiteral("Comment");
    case Number:
        return QStringLiteral("Number");
    case Operator:
        return QStringLiteral("Operator");
    case Preprocessor:
        return QStringLiteral("Preprocessor");
    case String:
        return QStringLiteral("String");
    case Character:
        return QStringLiteral("Character");
    default:
        return QString();
    }
}

// Default follows the text colour of the settings; the other colours are fixed, whatever the
// background. String and Character have no case of their own and take the last branch, where
// 0x0000FF is pure red.
QColor CSourceLexer::defaultColor(int style) const
{
    switch (style) {
    case Default:
        return m_text;
    case Keyword:
        return FromBgr(0xFF0000);
    case Comment:
        return FromBgr(0x808080);
    case Number:
        return FromBgr(0x000080);
    case Operator:
        return FromBgr(0x000000);
    case Preprocessor:
        return FromBgr(0xC08000);
    default:
        return FromBgr(0x0000FF);
    }
}

void CSourceLexer::SetTextColours(const QColor& text, const QColor& background)
{
    // Must be set before the loop below, because defaultColor returns it for the Default style.
    m_text = text;
    setDefaultColor(text);
    setDefaultPaper(background);
    // The style number -1 stands for all styles at once. That suits the background, which they
    // share; the text colours differ and are set one by one.
    setPaper(background, -1);
    for (int style = 0; style < StyleCount; ++style) {
        setColor(defaultColor(style), style);
    }
}

// Positions are byte offsets into the document, and end is exclusive.
void CSourceLexer::styleText(int start, int end)
{
    QsciScintilla* sci = editor();
    // There is no editor until the lexer has been attached to one.
    if (sci == nullptr || end <= start) {
        return;
    }
    const int firstLine = static_cast<int>(
        sci->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start)));
    const int lastLine = static_cast<int>(sci->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION,
                                                             static_cast<unsigned long>(end - 1)));
    // Goes back to the start of the line, since a saved state exists only for line boundaries. In
    // the example, styling begins at 10 although 12 was asked for.
    const long lineStart = sci->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE,
                                              static_cast<unsigned long>(firstLine));
    // Whole lines, their line ends included.
    const long styledEnd = sci->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE,
                                              static_cast<unsigned long>(lastLine + 1));
    const char* text = reinterpret_cast<const char*>(sci->SendScintilla(
        QsciScintilla::SCI_GETRANGEPOINTER, static_cast<unsigned long>(lineStart),
        static_cast<long>(styledEnd - lineStart)));
    if (text == nullptr) {
        return;
    }
    // The state saved when the line above was styled; the first line has none above it. After an
    // edit Scintilla asks for styling again from the changed place on, so a newly opened comment
    // works its way down to the later lines.
    int carry =
        firstLine > 0
            ? static_cast<int>(sci->SendScintilla(QsciScintilla::SCI_GETLINESTATE,
                                                  static_cast<unsigned long>(firstLine - 1)))
            : CarryNone;
    // Sets the position once; each setStyling call then continues where the last one stopped. A
    // line styled short or long would shift the colours of the lines after it.
    startStyling(static_cast<int>(lineStart));
    long offset = 0;
    for (int line = firstLine; line <= lastLine; ++line) {
        const long next = sci->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE,
                                             static_cast<unsigned long>(line + 1));
        // Offsets count from lineStart, where the text pointer begins, not from the start of the
        // document.
        const long lineEnd = (line == lastLine) ? styledEnd - lineStart : next - lineStart;
        carry = StyleLine(text + offset, static_cast<int>(lineEnd - offset), carry);
        // Saved for a later call that begins on the next line; within this loop carry passes the
        // state on directly.
        sci->SendScintilla(QsciScintilla::SCI_SETLINESTATE, static_cast<unsigned long>(line),
                           static_cast<long>(carry));
        offset = lineEnd;
    }
}

// An empty run comes up when the style changes at the very start of a line, before anything has
// been gathered.
void CSourceLexer::Emit(int length, int style)
{
    if (length > 0) {
        setStyling(length, style);
    }
}

// Styles one line of length bytes, line end included, and returns the state for the next. For "int
// x;" and a newline, length is 7: "int" is emitted as 3 bytes of Keyword, and the remaining 4,
// newline included, as Default.
int CSourceLexer::StyleLine(const char* text, int length, int carry)
{
    // The line end is kept out of the scan, so that a backslash before CR LF is still found as the
    // last character.
    int contentEnd = length;
    while (contentEnd > 0 && IsLineEnd(text[contentEnd - 1])) {
        --contentEnd;
    }
    bool block = carry == CarryBlockComment;
    bool lineComment = carry == CarryLineComment;
    bool inString = carry == CarryString;
    bool inChar = carry == CarryCharacter;
    bool preprocessor = carry == CarryPreprocessor;
    bool seenNonBlank = false;

    int runStart = 0;
    int runStyle = Default;
    // Starts a new run at the given offset if the style differs from the current one; otherwise
    // the run just grows. Call it with the offset where the style begins, before moving past the
    // text.
    const auto style = [&](int at, int s) {
        if (s != runStyle) {
            Emit(at - runStart, runStyle);
            runStart = at;
            runStyle = s;
        }
    };
    int i = 0;
    while (i < contentEnd) {
        const char c = text[i];
        if (block) {
            style(i, Comment);
            // Both characters of the closing mark stay in the Comment run, as the style was set
            // before the state is cleared.
            if (c == '*' && i + 1 < contentEnd && text[i + 1] == '/') {
                block = false;
                i += 2;
            } else {
                ++i;
            }
            continue;
        }
        // Nothing can end a line comment within its line. The flag stays set, because the code
        // after the loop needs it to decide what to carry.
        if (lineComment) {
            style(i, Comment);
            i = contentEnd;
            break;
        }
        // Comes before the test for comment openers, so the slashes in "a//b" remain part of the
        // string.
        if (inString || inChar) {
            style(i, inString ? String : Character);
            if (c == '\\') {
                // Skips the escaped character, so \" does not close the string. With the backslash
                // last on the line, i ends one past contentEnd, which merely ends the loop.
                i += 2;
            } else {
                if (c == (inString ? '"' : '\'')) {
                    inString = inChar = false;
                }
                ++i;
            }
            continue;
        }
        const bool blank = c == ' ' || c == '\t';
        if (c == '/' && i + 1 < contentEnd && (text[i + 1] == '*' || text[i + 1] == '/')) {
            style(i, Comment);
            block = text[i + 1] == '*';
            lineComment = !block;
            i += 2;
        } else if (c == '"' || c == '\'') {
            inString = c == '"';
            inChar = !inString;
            style(i, inString ? String : Character);
            ++i;
        } else if (c == '#' && !seenNonBlank) {
            // Stays set for the rest of the line, so words and punctuation after the # share one
            // style, while strings and comments there keep their own.
            preprocessor = true;
            style(i, Preprocessor);
            ++i;
        } else if (IsWordByte(static_cast<unsigned char>(c))) {
            int j = i;
            while (j < contentEnd && IsWordByte(static_cast<unsigned char>(text[j]))) {
                ++j;
            }
            const std::string_view word(text + i, static_cast<size_t>(j - i));
            int s = Default;
            // The directive is tested first: the if of #if is not coloured as a keyword.
            if (preprocessor) {
                s = Preprocessor;
            } else if (IsKeyword(word)) {
                s = Keyword;
            } else if (IsNumber(word)) {
                s = Number;
            }
            style(i, s);
            i = j;
        } else {
            // Blanks and punctuation outside a directive are styled as plain text.
            style(i, preprocessor ? Preprocessor : Default);
            ++i;
        }
        seenNonBlank = seenNonBlank || !blank;
    }

    const bool continued = contentEnd > 0 && text[contentEnd - 1] == '\\';
    int next = CarryNone;
    // A block comment goes on with or without a backslash; the other states need one. An unclosed
    // string without it ends with its line.
    if (block) {
        next = CarryBlockComment;
    } else if (continued) {
        next = lineComment    ? CarryLineComment
               : inString     ? CarryString
               : inChar       ? CarryCharacter
               : preprocessor ? CarryPreprocessor
                              : CarryNone;
    }
    // The line end takes the style of the state that goes on (a comment runs through it).
    style(contentEnd, (block || (continued && lineComment)) ? Comment : runStyle);
    // The last run reaches to length rather than contentEnd, which brings in the line end and
    // completes the total.
    Emit(length - runStart, runStyle);
    return next;
}
