/*
 * Cuts macro text into commands, finds the kind of each in an ordered rule table, and reads
 * arguments and numbers out of the command text. The kind then selects the outcome check that
 * decides when the command is over. These functions keep no state between calls. The two
 * IMacroHost methods at the end build on them to compare and show a watched value read through
 * ValueOfWatch.
 */
#include "macro/MacroCommands.h"

#include "macro/IMacroHost.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

struct MacroCommandRule {
    const char* keyword;
    // True lets arguments follow the keyword. False demands the whole text, so "Build,x" matches
    // no rule.
    bool prefix;
    MacroCommandKind kind;
};

// Order matters: the first rule that matches wins.
constexpr std::array kRules{
    MacroCommandRule{"OpenProject", true, MacroCommandKind::OpenProject},
    MacroCommandRule{"OpenFindProject", false, MacroCommandKind::OpenFindProject},
    MacroCommandRule{"OpenMacro", true, MacroCommandKind::OpenMacro},
    MacroCommandRule{"Build", false, MacroCommandKind::Build},
    MacroCommandRule{"Clean", false, MacroCommandKind::Clean},
    MacroCommandRule{"CloseProject", false, MacroCommandKind::CloseProject},
    MacroCommandRule{"Execute", false, MacroCommandKind::Execute},
    MacroCommandRule{"Go", false, MacroCommandKind::Go},
    MacroCommandRule{"WriteFlash", false, MacroCommandKind::WriteFlash},
    MacroCommandRule{"Stop", false, MacroCommandKind::Stop},
    MacroCommandRule{"Next", false, MacroCommandKind::Next},
    MacroCommandRule{"Step", false, MacroCommandKind::Step},
    MacroCommandRule{"Stepi", false, MacroCommandKind::Stepi},
    MacroCommandRule{"FindProject", true, MacroCommandKind::FindProject},
    MacroCommandRule{"FindNextProject", false, MacroCommandKind::FindNextProject},
    MacroCommandRule{"RecordBack", true, MacroCommandKind::RecordBack},
    MacroCommandRule{"LoopStart", true, MacroCommandKind::LoopStart},
    MacroCommandRule{"ASSERT", true, MacroCommandKind::Assert},
    MacroCommandRule{"LoopEnd", false, MacroCommandKind::LoopEnd},
    MacroCommandRule{"Wait", true, MacroCommandKind::Wait},
    MacroCommandRule{"AddWatch", true, MacroCommandKind::AddWatch},
    MacroCommandRule{"SetCompiler", true, MacroCommandKind::SetCompiler},
    MacroCommandRule{"SetDevice", true, MacroCommandKind::SetDevice},
    MacroCommandRule{"SimTest", true, MacroCommandKind::SimTest},
};

// Letters count from 10 in either case. Any other character gives INT_MAX, which is above every
// base and so ends the number in ReadNumber.
int DigitValue(QChar c)
{
    if (c >= u'0' && c <= u'9') {
        return c.unicode() - u'0';
    }
    if (c >= u'a' && c <= u'z') {
        return c.unicode() - u'a' + 10;
    }
    if (c >= u'A' && c <= u'Z') {
        return c.unicode() - u'A' + 10;
    }
    return INT_MAX;
}

// Reads sign and digits from `from` on; the magnitude saturates at `limit`.
long long ReadNumber(const QString& text, qsizetype from, int base, long long limit)
{
    qsizetype i = from;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit >= base) {
            break;
        }
        // The test comes before the multiplication, so the value cannot overflow. With base 10 and
        // limit 2147483648, a value of 214748364 still takes the digit 8, but the digit 9 sets it
        // to the limit, where further digits leave it.
        value = value > (limit - digit) / base ? limit : value * base + digit;
    }
    return negative ? -value : value;
}

}  // namespace

QStringList SplitMacroText(const QString& text)
{
    QStringList commands;
    // Index where the current command begins, or -1 between commands.
    qsizetype start = -1;
    // Runs one step past the last character so that the end of the text closes the last command.
    // The size test must stay first in the condition, as it prevents a read beyond the end. Runs
    // of separators give no empty commands: "Build  Go\r\n" gives "Build" and "Go".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool separator =
            i == text.size() || text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' ||
            text[i] == u'\n';
        if (separator && start >= 0) {
            commands << text.mid(start, i - start);
            start = -1;
        } else if (!separator && start < 0) {
            start = i;
        }
    }
    return commands;
}

MacroCommandKind MatchMacroCommand(const QString& command)
{
    for (const MacroCommandRule& rule : kRules) {
        const QLatin1StringView keyword(rule.keyword);
        // "Stepi" gets past the earlier Step rule because that one compares the whole text. A
        // prefix rule accepts any tail, so "Wait,100" and "Waiting" both match Wait.
        if (rule.prefix ? command.startsWith(keyword) : command == keyword) {
            return rule.kind;
        }
    }
    return MacroCommandKind::None;
}

MacroOutcomeCheck OutcomeCheckOf(MacroCommandKind kind)
{
    switch (kind) {
    case MacroCommandKind::Build:
        return MacroOutcomeCheck::Build;
    case MacroCommandKind::WriteFlash:
        return MacroOutcomeCheck::Flash;
    case MacroCommandKind::Next:
    case MacroCommandKind::Stop:
    case MacroCommandKind::Step:
    case MacroCommandKind::Stepi:
        return MacroOutcomeCheck::Stepping;
    case MacroCommandKind::Go:
    case MacroCommandKind::Execute:
        return MacroOutcomeCheck::Go;
    case MacroCommandKind::Assert:
        return MacroOutcomeCheck::Assert;
    case MacroCommandKind::SimTest:
        return MacroOutcomeCheck::SimTest;
    // A kind not listed above, including a newly added one, counts as successful at once.
    default:
        return MacroOutcomeCheck::None;
    }
}

QStringList MacroArguments(const QString& command, int count)
{
    QStringList fields;
    // Position of the comma before the next field, or -1 when no fields are left.
    qsizetype at = command.indexOf(u',');
    while (fields.size() < count) {
        if (at < 0) {
            fields << QString();
            continue;
        }
        // The last field does not look for another comma and so keeps the rest. "ASSERT,a,b,c"
        // with a count of 2 gives "a" and "b,c".
        const qsizetype next = fields.size() + 1 < count ? command.indexOf(u',', at + 1) : -1;
        fields << command.mid(at + 1, next < 0 ? -1 : next - at - 1);
        at = next;
    }
    return fields;
}

int MacroNumber(const QString& text, int base)
{
    // The limit is one above INT_MAX so that "-2147483648" can be read exactly. The clamp then
    // brings a positive 2147483648 down to INT_MAX.
    const long long value = ReadNumber(text, 0, base, static_cast<long long>(INT_MAX) + 1);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

long long MacroAssertValue(const QString& text)
{
    if (text.startsWith(QLatin1StringView("0x")) || text.startsWith(QLatin1StringView("0X"))) {
        // Starts behind the two prefix characters, so "0x1F" gives 31. Values too large for the
        // type stay at LLONG_MAX and do not wrap to negative ones.
        return ReadNumber(text, 2, 16, LLONG_MAX);
    }
    return ReadNumber(text, 0, 10, LLONG_MAX);
}

bool IMacroHost::WatchEquals(const QString& expression, const QString& expected)
{
    // Compares numbers, not texts: "0x10" and "16" are the same expectation. Text without digits
    // reads as 0.
    return ValueOfWatch(expression) == MacroAssertValue(expected);
}

QString IMacroHost::WatchShown(const QString& expression)
{
    const long long read = ValueOfWatch(expression);
    // Only the digits are put in upper case, so the prefix keeps its small x: 255 is shown as "255
    // (0xFF)".
    return QStringLiteral("%1 (0x%2)").arg(read).arg(QString::number(read, 16).toUpper());
}
