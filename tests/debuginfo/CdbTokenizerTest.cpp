/*
 * Checks the CDB tokenizer against the C library's strtok on random texts, its stop at an embedded
 * NUL, and the number parser against a table of expected values. The random test keeps two
 * parallel arrays, delimiter characters for strtok and set objects for the tokenizer, and picks
 * from both with one index.
 */
#include "debuginfo/CdbTokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Entry i must list the characters of kSets[i]; a mismatch between the two arrays would show up as
// a tokenizer failure.
const char* const kSetChars[] = {" \r\n:$", " \r\n:$(){},", " \r\n$[]", " []"};
const CDelimiterSet* const kSets[] = {&CdbDelimiters::kSetA, &CdbDelimiters::kSetB,
                                      &CdbDelimiters::kSetC, &CdbDelimiters::kSetD};

// The tokenizer must cut exactly as the C library's strtok does, including when the set changes
// from one call to the next: compare both on random record-like texts.
TEST(CdbTokenizer, CutsLikeStrtokWithChangingSets)
{
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 random(4242);
    const std::string alphabet = "LSTCAGX:$(){},[] \r\n0123456789abcdef_.";
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            text += alphabet[random() % alphabet.size()];
        }
        std::vector<int> sets;
        // A text has at most 39 characters and so at most 20 tokens, which means 30 sets always
        // outlast it.
        for (int i = 0; i < 30; ++i) {
            sets.push_back(static_cast<int>(random() % 4));
        }

        // strtok overwrites delimiters with NULs, so it gets its own terminated copy while the
        // tokenizer reads the untouched text.
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        std::vector<std::string> expected;
        char* token = std::strtok(buffer.data(), kSetChars[sets[0]]);
        for (size_t i = 1; token != nullptr; ++i) {
            expected.emplace_back(token);
            token = i < sets.size() ? std::strtok(nullptr, kSetChars[sets[i]]) : nullptr;
        }

        CCdbTokenizer tokenizer(text);
        std::vector<std::string> actual;
        std::string_view piece;
        for (size_t i = 0; i < sets.size() && tokenizer.Next(*kSets[sets[i]], piece); ++i) {
            actual.emplace_back(piece);
        }
        ASSERT_EQ(expected, actual) << "text: " << text;
    }
}

TEST(CdbTokenizer, TextEndsAtFirstNul)
{
    // The explicit length keeps the characters after the NUL; without it the string would end at
    // "L:C" and the test would prove nothing.
    const std::string text("L:C\0S:G", 7);
    CCdbTokenizer tokenizer(text);
    EXPECT_EQ("L", tokenizer.Next(CdbDelimiters::kSetA));
    EXPECT_EQ("C", tokenizer.Next(CdbDelimiters::kSetA));
    std::string_view token;
    EXPECT_FALSE(tokenizer.Next(CdbDelimiters::kSetA, token));
}

TEST(CdbNumber, ReadsLikeStrtoulOn32Bits)
{
    struct Case {
        const char* text;
        int base;
        uint32_t value;
    };
    // A minus sign wraps modulo 2^32, so -5 gives 0xFFFFFFFB, while too large a number stays at
    // the maximum.
    const Case cases[] = {
        {"12", 10, 12},
        {"3A", 16, 0x3A},
        {"0x3A", 16, 0x3A},
        {"0x", 16, 0},   // the prefix alone is a zero followed by junk
        {"1_0", 10, 1},  // SDCC 4.2 levels
        {"0_0", 10, 0},
        {"", 10, 0},
        {"zz", 16, 0},
        {"\t7", 10, 7},
        {"+9", 10, 9},
        {"-5", 10, 0xFFFFFFFBu},
        {"4294967295", 10, 0xFFFFFFFFu},
        {"4294967296", 10, 0xFFFFFFFFu},  // overflow saturates
        {"123456789ABCDEF", 16, 0xFFFFFFFFu},
        {"1F4x", 16, 0x1F4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value, ParseCdbNumber(c.text, c.base)) << c.text;
    }
}

}  // namespace
