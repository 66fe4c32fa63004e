// The conditions, hit counts and log messages of the adapter's breakpoints: how they parse, and
// that comparisons of typed values (as SDCC's debug records type them, read as their bytes)
// come out as the same comparison in C on this target (16-bit int).
#include "dap/DapConditions.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using DapConditions::Condition;

// Writes a parsed condition back as one line of text, so that a table row can hold the structure
// it expects: a comparison as "[left|op|right]", comparisons that must hold together joined with "
// & ", alternatives with " / ". Since && binds tighter than ||, "a == 1 && b != 2 || c" must give
// "[a|==|1] & [b|!=|2] / [c]", two alternatives of which the first has two parts.
QString Shape(const Condition& condition)
{
    QStringList alternatives;
    for (const auto& conjunction : condition.alternatives) {
        QStringList parts;
        for (const auto& c : conjunction) {
            // A value standing alone has an empty op and shows only its left side. Thus "  p->x  "
            // becomes "[p->x]", and a comparison that lost its right side would still show its
            // bars.
            parts << (c.op.isEmpty() ? "[" + c.left + "]"
                                     : "[" + c.left + "|" + c.op + "|" + c.right + "]");
        }
        alternatives << parts.join(" & ");
    }
    return alternatives.join(" / ");
}

TEST(DapConditionsTest, ConditionsParseIntoAlternativesOfComparisons)
{
    const struct {
        const char* text;
        const char* shape;  // nullptr: refused
    } cases[] = {
        {"ticks >= 5", "[ticks|>=|5]"},
        {"a == 1 && b != 2 || c", "[a|==|1] & [b|!=|2] / [c]"},
        {"cursor->tag > 3", "[cursor->tag|>|3]"},
        {"  p->x  ", "[p->x]"},
        {"table[3]<=-2", "[table[3]|<=|-2]"},
        {"spot.x<0x10||ch=='A'", "[spot.x|<|0x10] / [ch|==|'A']"},
        {"", nullptr},
        {"== 3", nullptr},
        {"a <", nullptr},
        {"a && ", nullptr},
        {"|| b", nullptr},
    };
    for (const auto& c : cases) {
        QString why;
        const auto condition = DapConditions::ParseCondition(c.text, &why);
        // A refusal has two halves: no condition comes back, and the reason is filled in for the
        // user to read.
        if (c.shape == nullptr) {
            EXPECT_FALSE(condition) << c.text;
            EXPECT_FALSE(why.isEmpty()) << c.text;
        } else {
            // The assertion stops the test here, because the next line dereferences the optional.
            ASSERT_TRUE(condition) << c.text << ": " << why.toStdString();
            EXPECT_EQ(Shape(*condition), c.shape) << c.text;
        }
    }
    QString why;
    // Operands gives the names that need a value from the target: the constants 1 and 'x' are left
    // out, and "a", used on both sides of the ||, is listed once, in the order of first use.
    EXPECT_EQ(DapConditions::Operands(*DapConditions::ParseCondition("a == 1 || b < a && 'x'", &why)),
              QStringList({"a", "b"}));
}

// The variables of the table as SDCC's records type them, with their bytes in memory order.
std::optional<DapConditions::Value> VariableValue(const QString& name)
{
    const struct {
        const char* name;
        const char16_t* chain;
        int size;
        char sign;
        // The length is passed with each literal because the bytes may hold zeros: without it
        // "\x00\x00\xC0\x3F" would end before its first byte. Low bytes come first, so "\x18\xFC"
        // is 0xFC18, which is -1000 when signed.
        QByteArray bytes;
    } variables[] = {
        {"g_si", u"SC", 1, 'S', QByteArray("\xFB", 1)},                 // signed char -5
        {"g_uc", u"SC", 1, 'U', QByteArray("\xFB", 1)},                 // unsigned char 251
        {"g_i", u"SI", 2, 'S', QByteArray("\x18\xFC", 2)},              // int -1000
        {"g_ui", u"SI", 2, 'U', QByteArray("\xFF\xFF", 2)},             // unsigned int 65535
        {"g_l", u"SL", 4, 'S', QByteArray("\xFF\xFF\xFF\xFF", 4)},      // long -1
        {"g_ul", u"SL", 4, 'U', QByteArray("\xFF\xFF\xFF\xFF", 4)},     // 4294967295
        {"g_f", u"SF", 4, 'S', QByteArray("\x00\x00\xC0\x3F", 4)},      // float 1.5
        {"g_nf", u"SF", 4, 'S', QByteArray("\x00\x00\x20\xC1", 4)},     // float -10.0
        {"g_zero", u"SF", 4, 'S', QByteArray("\x00\x00\x00\x00", 4)},   // float 0.0
        {"g_p", u"DX,SC", 2, 'U', QByteArray("\x34\x12", 2)},           // xdata pointer 0x1234
        {"g_short", u"SI", 2, 'S', QByteArray("\x01", 1)},              // bytes missing
    };
    for (const auto& v : variables) {
        if (name == QLatin1String(v.name)) {
            // g_short has one byte for a type of size 2, so no value can be made of it and its
            // comparison has to come out as unknown.
            return DapConditions::TypedOperand(ParseCdbType(v.chain, v.size, v.sign), v.bytes);
        }
    }
    // A name outside the table, such as g_unknown, has no value at all.
    return std::nullopt;
}

// Evaluates each condition with VariableValue as the lookup. Most rows turn on the conversions
// before the comparison: g_si and g_uc hold the same byte 0xFB, yet differ as -5 and 251 once both
// are int.
TEST(DapConditionsTest, TypedValuesCompareAsC)
{
    const struct {
        const char* condition;
        std::optional<bool> value;  // nothing: a value is unknown
    } cases[] = {
        {"g_si == -5", true},
        {"g_si < 0", true},
        {"g_si == 251", false},
        {"g_uc == -5", false},  // promoted to int: 251
        {"g_uc == 251", true},
        {"g_uc == 0xFB", true},
        {"g_si == g_uc", false},
        {"g_i == -1000", true},
        {"g_i < g_si", true},
        {"g_ui == -1", true},  // -1 converts to unsigned int
        {"g_ui > -1", false},
        {"g_ui == 65535", true},  // 65535 is a long, which holds every unsigned int
        {"g_i > 0x8000", true},   // 0x8000 is an unsigned int: -1000 converts to 64536
        {"g_l == -1", true},
        {"g_l < 0", true},
        {"g_l < g_ui", true},  // long is wider: a signed comparison
        {"g_ul == -1", true},
        {"g_ul > 0", true},
        {"g_ul == 4294967295", true},
        {"g_f == 1.5", true},
        {"g_f == 1", false},
        {"g_f > 1", true},
        {"g_f < 1.25", false},
        {"g_f >= 1.5e0", true},
        {"g_f", true},
        {"g_zero", false},
        {"g_nf < -9.5", true},
        {"g_nf < g_i", false},
        {"g_f > g_si && g_nf != 0.0", true},
        {"g_f == 2 || g_uc == 251", true},
        {"g_p == 0x1234", true},
        {"g_p", true},
        {"'A' == 65", true},
        {"g_unknown == 1", std::nullopt},
        {"g_short == 1", std::nullopt},
    };
    for (const auto& c : cases) {
        QString why;
        const auto condition = DapConditions::ParseCondition(c.condition, &why);
        ASSERT_TRUE(condition) << c.condition << ": " << why.toStdString();
        // The optionals are compared whole, so an unknown result matches only std::nullopt; a
        // plain false in its place fails the row.
        EXPECT_EQ(DapConditions::Evaluate(*condition, VariableValue), c.value) << c.condition;
    }
}

TEST(DapConditionsTest, HitConditionsAndLogMessages)
{
    const struct {
        const char* text;
        int hits;
        bool met;
    } cases[] = {
        {"5", 5, true},   {"5", 4, false},    {"== 5", 6, false}, {">= 5", 6, true},
        {"> 5", 5, false}, {"< 3", 2, true},  {"<= 3", 4, false}, {"% 3", 6, true},
        {"%3", 7, false},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(DapConditions::IsHitCondition(c.text)) << c.text;
        // A bare number asks for equality with the hit count, and "%" for a multiple of its
        // number: 6 % 3 is 0 and meets "% 3", 7 % 3 is 1 and does not.
        EXPECT_EQ(DapConditions::HitConditionMet(c.text, c.hits), c.met) << c.text << " " << c.hits;
    }
    // Refused are a zero divisor, which has no multiples to count, a text without a number, a
    // negative count, an operator alone and anything left over after the number.
    for (const char* refused : {"% 0", "abc", "-1", "== ", ">= 2 3"}) {
        EXPECT_FALSE(DapConditions::IsHitCondition(refused)) << refused;
    }

    const QString message = "ticks={ticks} at { spot.x }, again {ticks}; {}";
    // The expressions come out trimmed and once each: the second {ticks} adds nothing, and the
    // empty braces name no expression.
    EXPECT_EQ(DapConditions::LogExpressions(message), QStringList({"ticks", "spot.x"}));
    const std::map<QString, QString> values{{"ticks", "7"}, {"spot.x", "-2"}};
    // The lookup uses at(), which throws for a name the map does not hold. FormatLog must
    // therefore ask for "spot.x" without its spaces, and must leave "{}" as text instead of asking
    // for an empty name.
    EXPECT_EQ(DapConditions::FormatLog(message, [&values](const QString& e) {
                  return values.at(e);
              }),
              "ticks=7 at -2, again 7; {}");
}

}  // namespace
