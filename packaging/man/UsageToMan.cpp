/*
 * Builds roff source from a help text in a single pass over its lines. Convert first insists on a
 * synopsis and a summary and writes the header sections from them, then gathers paragraphs and
 * items as blocks, which Flush writes when a heading or the end of the text closes the section.
 * Escape protects literal text; Format and Term add font changes and escape their own pieces, so
 * their results must not go through Escape again.
 */
#include "UsageToMan.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>
#include <vector>

namespace UsageToMan {
namespace {

bool StartsWith(const std::string& s, const std::string& prefix)
{
    // compare clips the range to the length of s, so a line shorter than the prefix simply fails
    // to match.
    return s.compare(0, prefix.size(), prefix) == 0;
}

std::string Trim(const std::string& s)
{
    const auto begin = s.find_first_not_of(' ');
    if (begin == std::string::npos) {
        return {};
    }
    return s.substr(begin, s.find_last_not_of(' ') - begin + 1);
}

std::string Upper(std::string s)
{
    // toupper is undefined for negative values, hence the unsigned char parameter.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

size_t Indent(const std::string& line)
{
    const auto first = line.find_first_not_of(' ');
    return first == std::string::npos ? line.size() : first;
}

// Options in bold with their minus signs as such; placeholders (FILE, SECONDS, WORKSPACE.tvp,
// FILE...) in italics; anything else as it is.
std::string Format(const std::string& text)
{
    static const std::regex word(
        R"(--?[A-Za-z][A-Za-z0-9-]*|[A-Z][A-Z0-9_]*(\.[A-Za-z0-9]+)?(\.\.\.)?)");
    std::string out;
    auto it = std::sregex_iterator(text.begin(), text.end(), word);
    size_t done = 0;
    for (; it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        const size_t at = static_cast<size_t>(m.position());
        // Only whole words: "P1,P2" and "e.g." are left alone.
        const bool startsWord =
            at == 0 || std::string(" [|,=").find(text[at - 1]) != std::string::npos;
        const size_t end = at + static_cast<size_t>(m.length());
        const bool endsWord =
            end == text.size() || std::string(" ]|,=").find(text[end]) != std::string::npos;
        // A rejected match leaves done where it was, so its text goes out unformatted with the
        // next plain piece.
        if (!startsWord || !endsWord) {
            continue;
        }
        out += Escape(text.substr(done, at - done));
        std::string w = m.str();
        if (w[0] == '-') {
            std::string escaped;
            for (char c : w) {
                // roff may set a bare '-' as a hyphen; "--help" becomes "\fB\-\-help\fR".
                escaped += c == '-' ? std::string("\\-") : std::string(1, c);
            }
            out += "\\fB" + escaped + "\\fR";
        } else {
            out += "\\fI" + Escape(w) + "\\fR";
        }
        done = end;
    }
    out += Escape(text.substr(done));
    return out;
}

// An item's term: options with their arguments, a placeholder (FILE..., WORKSPACE.tvp) or a
// name or value (KORVAN_ROOT, 2).
std::string Term(const std::string& term)
{
    if (term[0] == '-') {
        return Format(term);
    }
    // A dot decides the font: "WORKSPACE.tvp" is set in italics, "KORVAN_ROOT" in bold.
    const bool placeholder = term.find('.') != std::string::npos;
    return (placeholder ? "\\fI" : "\\fB") + Escape(term) + "\\fR";
}

// The summary as the NAME line has it: "a simulator of ..." without the full stop.
std::string WhatIs(std::string summary)
{
    // The second letter must be lower case, so that a leading acronym keeps its capitals.
    if (summary.size() > 1 && std::isupper(static_cast<unsigned char>(summary[0])) &&
        std::islower(static_cast<unsigned char>(summary[1]))) {
        summary[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(summary[0])));
    }
    if (!summary.empty() && summary.back() == '.') {
        summary.pop_back();
    }
    return summary;
}

struct Item {
    std::string term;
    std::string text;
};

// A section of the page: paragraphs and items in their order.
struct Block {
    std::string paragraph;  // set for a paragraph
    Item item;              // set otherwise
};

void Flush(std::ostringstream& out, const std::vector<Block>& blocks)
{
    for (const Block& b : blocks) {
        // An empty paragraph marks an item; Convert stores only non-blank text as a paragraph, so
        // the two can't be confused.
        if (!b.paragraph.empty()) {
            out << ".PP\n" << Escape(b.paragraph) << "\n";
        } else {
            // .TP takes the next input line as the tag, so the term has to stay on one line.
            out << ".TP\n" << Term(b.item.term) << "\n" << Escape(b.item.text) << "\n";
        }
    }
}

}  // namespace

std::string Escape(const std::string& text)
{
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        // roff reads a '.' or '\'' at the start of a line as a request; the zero-width "\&" in
        // front makes ".ini" print as text. Joined lines are covered too, as each '\n' sets
        // lineStart again.
        if (lineStart && (c == '.' || c == '\'')) {
            out += "\\&";
        }
        out += c == '\\' ? std::string("\\e") : std::string(1, c);
        lineStart = c == '\n';
    }
    return out;
}

// Both failure paths write through error, so it must not be null; success leaves it untouched and
// returns at least the .TH line.
std::string Convert(const std::string& usage, const Page& page, std::string* error)
{
    std::vector<std::string> lines;
    std::istringstream in(usage);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    size_t i = 0;
    std::vector<std::string> synopsis;
    if (i < lines.size() && StartsWith(lines[i], "Usage: ")) {
        // "Usage: " and "  or:  " are both 7 characters long, so the same cut serves both loops.
        synopsis.push_back(Trim(lines[i++].substr(7)));
    }
    while (i < lines.size() && StartsWith(lines[i], "  or:  ")) {
        synopsis.push_back(Trim(lines[i++].substr(7)));
    }
    if (synopsis.empty()) {
        *error = "no \"Usage:\" line";
        return {};
    }
    if (i == lines.size() || Trim(lines[i]).empty()) {
        *error = "no summary line after the synopsis";
        return {};
    }
    const std::string summary = Trim(lines[i++]);

    std::ostringstream out;
    out << ".TH " << Upper(page.name) << " " << page.section << " \"" << page.date << "\" \""
        << page.source << "\" \"User Commands\"\n";
    out << ".SH NAME\n" << Escape(page.name) << " \\- " << Escape(WhatIs(summary)) << "\n";
    out << ".SH SYNOPSIS\n";
    for (size_t s = 0; s < synopsis.size(); ++s) {
        out << (s == 0 ? "" : ".br\n") << Format(synopsis[s]) << "\n";
    }
    out << ".SH DESCRIPTION\n" << Escape(summary) << "\n";

    std::vector<Block> blocks;
    // True only while the last block is a paragraph that the next margin line may extend, so
    // blocks.back() is valid wherever this is set.
    bool joinParagraph = false;
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string text = Trim(line);
        const size_t indent = Indent(line);
        if (text.empty()) {
            joinParagraph = false;
        } else if (indent == 0 && text.back() == ':') {
            // The gathered blocks belong to the section before this heading and must be written
            // ahead of its .SH line.
            Flush(out, blocks);
            blocks.clear();
            out << ".SH " << Escape(Upper(text.substr(0, text.size() - 1))) << "\n";
            joinParagraph = false;
        } else if (indent == 0) {
            if (joinParagraph) {
                blocks.back().paragraph += "\n" + text;
            } else {
                blocks.push_back({text, {}});
            }
            joinParagraph = true;
        } else if (indent == 2) {
            // The first double blank ends the term: "-h, --help  Show help" splits at 10 into "-h,
            // --help" and "Show help". Without one the whole line is the term, and deeper lines
            // supply the text.
            const auto gap = text.find("  ");
            Item item{Trim(text.substr(0, gap)),
                      gap == std::string::npos ? "" : Trim(text.substr(gap))};
            blocks.push_back({{}, item});
            // A blank line doesn't end an item, since the branch below looks only at the last
            // block.
            joinParagraph = false;
        } else if (!blocks.empty() && blocks.back().paragraph.empty()) {
            std::string& t = blocks.back().item.text;
            t += (t.empty() ? "" : "\n") + text;
        } else {
            blocks.push_back({text, {}});
            joinParagraph = true;
        }
    }
    Flush(out, blocks);
    if (!page.seeAlso.empty()) {
        out << ".SH SEE ALSO\n" << Escape(page.seeAlso) << "\n";
    }
    return out.str();
}

}  // namespace UsageToMan
