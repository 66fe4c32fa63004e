// The C colouring of source documents: which style each part of a snippet gets, the state
// carried across lines, and styling only what is asked for.
#include "EditorFixture.h"

#include "ide/gui/editor/CSourceLexer.h"

#include <vector>

namespace {

// Checks the lexer inside a real editor by reading back the style Scintilla holds for each byte.
// The table rows feed one parameterised test, which styles a whole snippet at once and then finds
// the row's tokens from left to right. The later tests leave styling to the painting of the view,
// to see that it stays partial and carries its state along, and check how the stored settings
// reach the styles.
struct Token {
    const char* text;
    int style;
};

struct ColouringCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    const char* snippet;
    std::vector<Token> tokens;  // in order of appearance; each must have one style throughout
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ColouringCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ColouringCase& c, std::ostream* os)
{
    *os << c.name;
}

using S = CSourceLexer;

class Colouring : public EditorFixture, public ::testing::WithParamInterface<ColouringCase> {};

TEST_P(Colouring, EachTokenHasItsStyle)
{
    const ColouringCase& c = GetParam();
    m_area->NewDocument();
    CSourceEditor* editor = m_area->ActiveEditor();
    ASSERT_NE(editor, nullptr);
    // The snippets are plain ASCII, so an offset in this array is also the byte position in the
    // Scintilla document.
    const QByteArray snippet(c.snippet);
    editor->setText(QString::fromLatin1(snippet));
    // An end of -1 means the end of the document. This styles the text now, without waiting for a
    // paint.
    editor->SendScintilla(QsciScintilla::SCI_COLOURISE, 0UL, -1L);
    qsizetype from = 0;
    for (const Token& token : c.tokens) {
        const qsizetype at = snippet.indexOf(token.text, from);
        ASSERT_GE(at, 0) << token.text;
        // Checked byte by byte, so a token styled only in part fails and names the offset where it
        // goes wrong.
        for (qsizetype i = at; i < at + qsizetype(strlen(token.text)); ++i) {
            EXPECT_EQ(
                editor->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(i)),
                token.style)
                << "token '" << token.text << "' at offset " << (i - at);
        }
        from = at + qsizetype(strlen(token.text));
    }
}

// Tokens are cut where the style changes or the rule matters: "1e-5" is listed as number, default
// and number because its minus sign is no part of a number, while "1.5f" is Default as a whole.
// Text between the listed tokens is not checked.
INSTANTIATE_TEST_SUITE_P(
    Snippets, Colouring,
    ::testing::Values(
        ColouringCase{"KeywordsAreExactWords",
                      "int Int a.int while xalloc main;",
                      {{"int", S::Keyword},
                       {"Int", S::Default},
                       {"a.int", S::Default},
                       {"while", S::Keyword},
                       {"xalloc", S::Keyword},
                       {"main", S::Keyword}}},
        ColouringCase{"Numbers",
                      "x = 0x1F + 12 + 1e-5 + 1.5f + 0xZZ + 3.14;",
                      {{"0x1F", S::Number},
                       {"12", S::Number},
                       {"1e", S::Number},
                       {"-", S::Default},
                       {"5", S::Number},
                       {"1.5f", S::Default},
                       {"0xZZ", S::Default},
                       {"3.14", S::Number}}},
        ColouringCase{"BlockCommentSpansLines",
                      "a /* int\nint */ int",
                      {{"a", S::Default}, {"/* int\nint */", S::Comment}, {"int", S::Keyword}}},
        ColouringCase{"LineCommentEndsAtTheLineEnd",
                      "x; // int\nint y;",
                      {{"// int", S::Comment}, {"int", S::Keyword}}},
        ColouringCase{"BackslashCarriesALineComment",
                      "// note \\\nint x;\nint y;",
                      {{"// note \\\nint x;", S::Comment}, {"int", S::Keyword}}},
        ColouringCase{"StringsAndCharactersWithEscapes",
                      "s = \"a\\\"int\"; c = '\\''; int",
                      {{"\"a\\\"int\"", S::String}, {"'\\''", S::Character}, {"int", S::Keyword}}},
        ColouringCase{
            "PreprocessorLineKeepsItsComment",
            "#define N int // n\nint",
            {{"#define N int ", S::Preprocessor}, {"// n", S::Comment}, {"int", S::Keyword}}},
        ColouringCase{"HashAfterTextIsNoDirective",
                      "  #if X\nx # int",
                      {{"#if X", S::Preprocessor}, {"x # ", S::Default}, {"int", S::Keyword}}},
        ColouringCase{"BackslashCarriesAPreprocessorLine",
                      "#define A \\\n  int\nint",
                      {{"#define A \\\n  int", S::Preprocessor}, {"int", S::Keyword}}},
        // Assembler sources get the C rules too: a semicolon starts no comment.
        ColouringCase{"AsmSemicolonIsNoComment",
                      "; int comment",
                      {{";", S::Default}, {"int", S::Keyword}, {"comment", S::Default}}}),
    [](const ::testing::TestParamInfo<ColouringCase>& info) { return info.param.name; });

using LexerIncremental = EditorFixture;

TEST_F(LexerIncremental, OpeningStylesOnlyTheVisiblePartAndLaterPartsCarryTheState)
{
    // One comment line of 17 bytes and 20000 lines of 11 give 220017 bytes, so the limit of a
    // tenth below is 22001.
    QByteArray text = "/* never closed\r\n";
    for (int i = 0; i < 20000; ++i) {
        text += "int line;\r\n";
    }
    const QString path = Write(QStringLiteral("long.c"), text);
    CSourceEditor* editor = m_area->Open(path);
    ASSERT_NE(editor, nullptr);
    // Runs the event loop so that the view is painted; painting is what asks for the visible part
    // to be styled.
    QTest::qWait(50);
    const long styled = editor->SendScintilla(QsciScintilla::SCI_GETENDSTYLED);
    // Without this the upper limit would also hold if nothing had been styled at all.
    EXPECT_GT(styled, 0);
    EXPECT_LT(styled, text.size() / 10);

    // The end of the file, styled when it is shown, is still inside the comment.
    editor->GoToLine(19990);
    QTest::qWait(50);
    // Index 1 is the "n" of "int", a keyword were the comment not still open.
    const long at = editor->positionFromLineIndex(19990, 1);
    EXPECT_EQ(editor->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(at)),
              S::Comment);

    // Closing the comment at the top changes how the lines below are shown.
    editor->insertAt(QStringLiteral("*/"), 0, 15);
    // Column 15 above is the end of "never closed", before the line break. The two inserted
    // characters move the word on, so its "t" is now at at + 3, and at + 5 reaches past it.
    editor->SendScintilla(QsciScintilla::SCI_COLOURISE, 0UL, static_cast<long>(at + 5));
    EXPECT_EQ(
        editor->SendScintilla(QsciScintilla::SCI_GETSTYLEAT,
                              static_cast<unsigned long>(editor->positionFromLineIndex(19990, 1))),
        S::Keyword);
}

TEST_F(LexerIncremental, SettingsGiveTextAndBackgroundColours)
{
    m_app->Settings().m_FONTCOLORFOR = QStringLiteral("8000");     // green, as 0x00BBGGRR
    m_app->Settings().m_FONTCOLORBACK = QStringLiteral("ff0000");  // blue
    m_app->Settings().m_FONTFACENAME = QStringLiteral("Courier");
    m_app->Settings().m_FONTSIZE = QStringLiteral("fffffff0");  // a 16-pixel character height
    CSourceEditor* editor = m_area->NewDocument();
    QsciLexer* lexer = editor->lexer();
    // The chosen text colour goes to Default, while Keyword and Number do not take it; the
    // background is under Default and Keyword alike.
    EXPECT_EQ(lexer->color(S::Default), QColor(0, 0x80, 0));
    EXPECT_EQ(lexer->paper(S::Default), QColor(0, 0, 0xFF));
    EXPECT_EQ(lexer->paper(S::Keyword), QColor(0, 0, 0xFF));
    EXPECT_EQ(lexer->color(S::Keyword), QColor(0, 0, 0xFF));
    EXPECT_EQ(lexer->color(S::Number), QColor(0x80, 0, 0));
    // Drawn at that height: the styles take a point size, which a pixel-sized font lacks.
    EXPECT_GE(editor->textHeight(0), 16);
    // pointSizeF() is -1 for a font that was given a pixel size.
    EXPECT_GT(lexer->font(S::Default).pointSizeF(), 0);
}

}  // namespace
