/*
 * Checks the conversion of a program's help text into a roff manual page. UsageToMan::Convert
 * takes the text and the page data and returns the page, or an empty string with the reason in
 * `error`. The tests look for pieces of the page and not for the whole of it, so each part of the
 * layout fails on its own.
 */
#include "UsageToMan.h"

#include <gtest/gtest.h>

namespace {

// Fixed data makes the header line predictable. The .TH line puts the date before the program
// version, the other way round from this list.
const UsageToMan::Page kPage{"tool", "1", "KORVAN 0.1", "2026-12-14", "other(1)"};

// For texts that must convert. It uses EXPECT because ASSERT cannot be used in a function that
// returns a value; the tests that want a refusal call UsageToMan::Convert directly.
std::string Convert(const std::string& usage)
{
    std::string error;
    const std::string man = UsageToMan::Convert(usage, kPage, &error);
    EXPECT_FALSE(man.empty()) << error;
    return man;
}

}  // namespace

TEST(UsageToManTest, LaysOutEveryPartOfTheHelpText)
{
    // The item texts start at column 23. "--max-instructions N" reaches column 22, so its text
    // stands alone on the next line and must still become that item's description and not the
    // continuation of the one before.
    const std::string man = Convert("Usage: tool [FILE...]\n"
                                    "  or:  tool --run FILE.MAC [--log FILE]\n"
                                    "Does one thing well.\n"
                                    "\n"
                                    "A longer description\n"
                                    "over two lines.\n"
                                    "\n"
                                    "Run mode:\n"
                                    "  --run FILE.MAC       run it; a text that goes on\n"
                                    "                       on the next line\n"
                                    "  --max-instructions N\n"
                                    "                       a term too long for its column\n"
                                    "  -h, --help           this text\n"
                                    "\n"
                                    "Exit status:\n"
                                    "  2                    bad usage\n");
    struct Row {
        const char* name;
        std::string expected;
    };
    // The summary is used twice: in NAME with a small first letter and no full stop, and unchanged
    // in DESCRIPTION. Option names turn bold and upper-case placeholders italic, while brackets
    // and commas stay plain.
    const Row rows[] = {
        {"Header", ".TH TOOL 1 \"2026-12-14\" \"KORVAN 0.1\" \"User Commands\"\n"},
        {"Name", ".SH NAME\ntool \\- does one thing well\n"},
        {"Synopsis", ".SH SYNOPSIS\ntool [\\fIFILE...\\fR]\n.br\ntool \\fB\\-\\-run\\fR "
                     "\\fIFILE.MAC\\fR [\\fB\\-\\-log\\fR \\fIFILE\\fR]\n"},
        {"Description", ".SH DESCRIPTION\nDoes one thing well.\n.PP\nA longer description\n"
                        "over two lines.\n"},
        {"Heading", ".SH RUN MODE\n"},
        {"ContinuedItem", ".TP\n\\fB\\-\\-run\\fR \\fIFILE.MAC\\fR\nrun it; a text that goes "
                          "on\non the next line\n"},
        {"TermAlone", ".TP\n\\fB\\-\\-max\\-instructions\\fR \\fIN\\fR\na term too long for "
                      "its column\n"},
        {"TwoNames", ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nthis text\n"},
        {"PlainTerm", ".SH EXIT STATUS\n.TP\n\\fB2\\fR\nbad usage\n"},
        {"SeeAlso", ".SH SEE ALSO\nother(1)\n"},
    };
    for (const Row& row : rows) {
        EXPECT_NE(man.find(row.expected), std::string::npos)
            << row.name << ": " << row.expected << "\nnot in\n"
            << man;
    }
}

// Help texts are free text: nothing in them may read as a roff request or escape.
TEST(UsageToManTest, TextCannotBecomeRoff)
{
    // roff takes a line starting with a dot or an apostrophe as a request, so \& is put in front,
    // which prints nothing. A backslash starts an escape, so each becomes \e: "C:\KORVAN" turns
    // into "C:\eKORVAN".
    const std::string man = Convert("Usage: tool\nSummary.\n\n"
                                    ".so /etc/passwd is a line of text\n"
                                    "'quoted at the margin\n"
                                    "C:\\KORVAN\\BIN\\NEW\\ROZOD.EXE\n");
    EXPECT_NE(man.find("\\&.so /etc/passwd"), std::string::npos) << man;
    EXPECT_NE(man.find("\\&'quoted"), std::string::npos) << man;
    EXPECT_NE(man.find("C:\\eKORVAN\\eBIN\\eNEW\\eROZOD.EXE"), std::string::npos) << man;
}

TEST(UsageToManTest, RefusesTextsWithoutSynopsisOrSummary)
{
    // The second text has a usage line, but a blank line and a heading follow where the summary
    // should stand.
    const std::pair<const char*, const char*> rows[] = {
        {"options only\n  --x  y\n", "no \"Usage:\" line"},
        {"Usage: tool\n\nOptions:\n", "no summary line after the synopsis"},
    };
    for (const auto& [usage, reason] : rows) {
        std::string error;
        EXPECT_EQ(UsageToMan::Convert(usage, kPage, &error), "") << usage;
        // The reason is compared whole, so its wording is part of what callers get.
        EXPECT_EQ(error, reason);
    }
}
