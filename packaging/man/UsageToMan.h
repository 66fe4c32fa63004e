#pragma once

#include <string>

// Turns a program's --help text into a manual page (man(7) macros), so that the two never
// disagree. The help text follows one layout:
//   Usage: PROG SYNOPSIS          the first synopsis line; further ones start with "  or:  "
//   One-line summary.             the NAME line
//   paragraphs at the margin      DESCRIPTION until the first heading
//   Heading:                      a margin line ending in ':' opens a section of that name
//     TERM  text                  an item: two blanks before the term, two or more after it
//         continued text          deeper indented lines continue the item's text
namespace UsageToMan {

struct Page {
    std::string name;     // the program, as in the "Usage:" line
    std::string section;  // "1"
    std::string source;   // "KORVAN 0.1"
    std::string date;     // free text, may be empty
    std::string seeAlso;  // "kelvaspar(1), rariro-sim(1)", may be empty
};

// The manual page; an empty string with the reason in *error when the text has no "Usage:"
// line or no summary.
std::string Convert(const std::string& usage, const Page& page, std::string* error);

// Text escaped for a roff text line: backslashes, and a leading '.' or '\''.
std::string Escape(const std::string& text);

}  // namespace UsageToMan
