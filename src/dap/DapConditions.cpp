/*
 * Turns the condition, hit count and log message texts of breakpoints into decisions and output.
 * ParseCondition builds a Condition, Operands tells the caller which variables to read, and
 * Evaluate combines the values that the caller's ValueOf returns. Literals and target bytes both
 * become a Value carrying size and sign, so one comparison routine can apply C's conversions to
 * either. Hit conditions and log messages are handled separately and share no state with
 * conditions; each call parses its text afresh.
 */
#include "dap/DapConditions.h"

#include <QRegularExpression>

#include <algorithm>
#include <bit>

namespace DapConditions {

namespace {

std::optional<Condition::Comparison> ParseComparison(const QString& text, QString* why)
{
    // The ">" of a member access through a pointer ("->") is no operator.
    static const QRegularExpression kOperator(QStringLiteral("==|!=|<=|>=|<|(?<!-)>"));
    // Only the first operator splits the text. In `cursor->tag > 5` the lookbehind passes over the
    // arrow, so the split falls at the later `>`.
    const QRegularExpressionMatch op = kOperator.match(text);
    if (!op.hasMatch()) {
        const QString alone = text.trimmed();
        // Reached for a blank part too, such as the one after the last `&&` in `a && `.
        if (alone.isEmpty()) {
            *why = QStringLiteral("an empty operand");
            return std::nullopt;
        }
        return Condition::Comparison{alone, {}, {}};
    }
    const Condition::Comparison comparison{text.left(op.capturedStart()).trimmed(),
                                           op.captured(), text.mid(op.capturedEnd()).trimmed()};
    if (comparison.left.isEmpty() || comparison.right.isEmpty()) {
        *why = QStringLiteral("\"%1\" needs an operand on both sides").arg(op.captured());
        return std::nullopt;
    }
    return comparison;
}

// The last return stands for ">", so an empty op or "%" must be handled before the call, as
// Evaluate and HitConditionMet do.
template <class T> bool Compare(T left, const QString& op, T right)
{
    if (op == u"==") return left == right;
    if (op == u"!=") return left != right;
    if (op == u"<=") return left <= right;
    if (op == u">=") return left >= right;
    if (op == u"<") return left < right;
    return left > right;
}

double RealOf(const Value& value)
{
    // The unused field of a Value is left at 0, so isFloat has to pick which one is read.
    return value.isFloat ? value.real : static_cast<double>(value.integer);
}

// The integer promotions: what is narrower than int becomes int.
Value Promoted(Value value)
{
    // Every value of an unsigned char fits a 16-bit int, so the sign flag can be dropped: -1 < 200
    // holds for an unsigned char of 200.
    if (value.size < 2) {
        value.size = 2;
        value.isUnsigned = false;
    }
    return value;
}

// The value converted to an integer type of `size` bytes: wrapped to its bits when unsigned.
long long Converted(const Value& value, int size, bool isUnsigned)
{
    // A shift by 64 would be undefined, hence the way out at size 8. Signed results need no
    // wrapping because the common size is at least the operand's own.
    if (!isUnsigned || size >= 8) {
        return value.integer;
    }
    // For size 2 the mask is 0xFFFF, which turns -1 into 65535.
    const unsigned long long mask = (1ULL << (8 * size)) - 1;
    return static_cast<long long>(static_cast<unsigned long long>(value.integer) & mask);
}

// The usual arithmetic conversions of the two operands, then the comparison.
bool CompareValues(const Value& leftValue, const QString& op, const Value& rightValue)
{
    if (leftValue.isFloat || rightValue.isFloat) {
        return Compare(RealOf(leftValue), op, RealOf(rightValue));
    }
    const Value left = Promoted(leftValue);
    const Value right = Promoted(rightValue);
    // With int -1 and unsigned int 65535 both sizes are 2, the comparison is unsigned and the two
    // are equal. Against a long 65535 the size is 4 and signed, so they differ.
    const int size = std::max(left.size, right.size);
    // An unsigned operand wins unless the other, signed one is wider (and holds all its values).
    const bool isUnsigned = (left.isUnsigned && left.size >= right.size) ||
                            (right.isUnsigned && right.size >= left.size);
    return Compare(Converted(left, size, isUnsigned), op, Converted(right, size, isUnsigned));
}

bool IsTrue(const Value& value)
{
    return value.isFloat ? value.real != 0 : value.integer != 0;
}

std::optional<Value> OperandValue(const QString& operand, const ValueOf& valueOf)
{
    // Literals are tried first, so valueOf is asked only for the expressions that Operands lists.
    const std::optional<Value> literal = ParseLiteral(operand);
    return literal ? literal : valueOf(operand);
}

}  // namespace

std::optional<long long> ParseNumber(const QString& text)
{
    const QString t = text.trimmed();
    // A quoted character gives its UTF-16 code: 'A' is 65.
    if (t.size() == 3 && t.startsWith(u'\'') && t.endsWith(u'\'')) {
        return t[1].unicode();
    }
    bool ok = false;
    // The sign is taken off by hand so that the 0x prefix is found behind it: -0x10 gives -16.
    const bool negative = t.startsWith(u'-');
    const QString digits = negative ? t.mid(1) : t;
    const long long value = digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                                ? digits.mid(2).toLongLong(&ok, 16)
                                : digits.toLongLong(&ok, 10);
    // One minus is already gone, so a sign still in front, as in `--5` or `+5`, makes the text no
    // number.
    if (!ok || digits.startsWith(u'+') || digits.startsWith(u'-')) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<Value> ParseLiteral(const QString& text)
{
    const QString t = text.trimmed();
    if (const std::optional<long long> number = ParseNumber(t)) {
        const bool hex = t.contains(QLatin1String("0x"), Qt::CaseInsensitive);
        const long long n = *number;
        // The order of the range tests picks the type. 40000 is no int and not hexadecimal, so it
        // becomes a long; 0x9C40, the same number, becomes an unsigned int.
        if (n >= -32768 && n <= 32767) {
            return Value{false, false, 2, n, 0};
        }
        if (hex && n >= 0 && n <= 0xFFFF) {
            return Value{false, true, 2, n, 0};
        }
        if (n >= -2147483648LL && n <= 2147483647LL) {
            return Value{false, false, 4, n, 0};
        }
        return Value{false, true, 4, n, 0};
    }
    // A point or an exponent is required, so `5f` is no literal while `5.f` and `2e3` are.
    static const QRegularExpression kFloat(
        QStringLiteral("^-?(\\d+\\.\\d*|\\.\\d+|\\d+(?=[eE]))([eE][-+]?\\d+)?[fF]?$"));
    if (!kFloat.match(t).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double real = (t.endsWith(u'f') || t.endsWith(u'F') ? t.chopped(1) : t).toDouble(&ok);
    return ok ? std::optional<Value>(Value{true, false, 4, 0, real}) : std::nullopt;
}

std::optional<Value> TypedOperand(const ValueType& type, const QByteArray& bytes)
{
    // More bytes than the type needs are accepted; fewer are not.
    if (!type.IsScalar() || type.size <= 0 || bytes.size() < type.size) {
        return std::nullopt;
    }
    if (type.kind == ValueType::Kind::Float) {
        const float real = std::bit_cast<float>(TypedValue::Pattern(type, bytes, false));
        return Value{true, false, 4, 0, real};
    }
    if (type.kind == ValueType::Kind::Pointer) {
        const auto target = TypedValue::PointerTarget(type, bytes);
        if (!target) {
            return std::nullopt;
        }
        // The pointer takes part as an unsigned 16-bit number, whatever size its own type has.
        return Value{false, true, 2, static_cast<long long>(target->address), 0};
    }
    const std::optional<long long> integer = TypedValue::Integer(type, bytes, false);
    if (!integer) {
        return std::nullopt;
    }
    // A bit gets size 1 so that Promoted widens it to int like a char.
    return Value{false, !type.isSigned, type.kind == ValueType::Kind::Bit ? 1 : type.size,
                 *integer, 0};
}

std::optional<Condition> ParseCondition(const QString& text, QString* why)
{
    Condition condition;
    // Splitting at "||" before "&&" gives the looser binding: `a || b && c` becomes [[a], [b, c]].
    // Empty text still yields one blank part, which ParseComparison refuses.
    for (const QString& alternative : text.split(QStringLiteral("||"))) {
        QList<Condition::Comparison> conjunction;
        for (const QString& part : alternative.split(QStringLiteral("&&"))) {
            const auto comparison = ParseComparison(part, why);
            if (!comparison) {
                return std::nullopt;
            }
            conjunction.append(*comparison);
        }
        condition.alternatives.append(conjunction);
    }
    return condition;
}

QStringList Operands(const Condition& condition)
{
    QStringList operands;
    const auto add = [&operands](const QString& operand) {
        // The right side of a lone operand is empty and is skipped here. The list keeps the order
        // of first appearance.
        if (!operand.isEmpty() && !ParseLiteral(operand) && !operands.contains(operand)) {
            operands.append(operand);
        }
    };
    for (const auto& conjunction : condition.alternatives) {
        for (const auto& comparison : conjunction) {
            add(comparison.left);
            add(comparison.right);
        }
    }
    return operands;
}

std::optional<bool> Evaluate(const Condition& condition, const ValueOf& valueOf)
{
    for (const auto& conjunction : condition.alternatives) {
        bool all = true;
        for (const auto& comparison : conjunction) {
            const auto left = OperandValue(comparison.left, valueOf);
            // An unknown operand ends the evaluation even when an earlier comparison of the
            // conjunction was false. Only an earlier alternative that is true returns before it is
            // looked up.
            if (!left) {
                return std::nullopt;
            }
            if (comparison.op.isEmpty()) {
                all = all && IsTrue(*left);
                continue;
            }
            const auto right = OperandValue(comparison.right, valueOf);
            if (!right) {
                return std::nullopt;
            }
            all = all && CompareValues(*left, comparison.op, *right);
        }
        if (all) {
            return true;
        }
    }
    return false;
}

namespace {

struct HitRule {
    QString op;
    long long count = 0;
};

std::optional<HitRule> ParseHitCondition(const QString& text)
{
    static const QRegularExpression kRule(QStringLiteral("^\\s*(==|>=|<=|>|<|%)?\\s*(\\d+)\\s*$"));
    const QRegularExpressionMatch match = kRule.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    HitRule rule{match.captured(1), match.captured(2).toLongLong()};
    // A count of zero after "%" would make HitConditionMet divide by zero.
    if (rule.op == u"%" && rule.count == 0) {
        return std::nullopt;
    }
    return rule;
}

}  // namespace

bool IsHitCondition(const QString& text)
{
    return ParseHitCondition(text).has_value();
}

bool HitConditionMet(const QString& text, int hits)
{
    const auto rule = ParseHitCondition(text);
    // Text that is no hit condition counts as met, so a caller that wants to refuse it has to ask
    // IsHitCondition.
    if (!rule) {
        return true;
    }
    if (rule->op == u"%") {
        return hits % rule->count == 0;
    }
    if (rule->op.isEmpty()) {
        return hits == rule->count;
    }
    // The type is spelled out because hits is an int and count a long long, from which the
    // template could not deduce one T.
    return Compare<long long>(hits, rule->op, rule->count);
}

QStringList LogExpressions(const QString& message)
{
    static const QRegularExpression kBraces(QStringLiteral("\\{([^{}]+)\\}"));
    QStringList expressions;
    auto matches = kBraces.globalMatch(message);
    while (matches.hasNext()) {
        // `{a} {b} {a}` gives a and b. An empty pair of braces does not match, as the pattern
        // needs at least one character inside.
        const QString expression = matches.next().captured(1).trimmed();
        if (!expressions.contains(expression)) {
            expressions.append(expression);
        }
    }
    return expressions;
}

QString FormatLog(const QString& message, const std::function<QString(const QString&)>& textOf)
{
    static const QRegularExpression kBraces(QStringLiteral("\\{([^{}]+)\\}"));
    QString text;
    qsizetype from = 0;
    auto matches = kBraces.globalMatch(message);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        text += message.mid(from, match.capturedStart() - from);
        // Trimmed as in LogExpressions, so textOf gets the same spelling the caller looked up. It
        // is called for repeats as well, and braces in the text it returns are not expanded again.
        text += textOf(match.captured(1).trimmed());
        from = match.capturedEnd();
    }
    // The tail after the last match; without any match this is the whole message.
    return text + message.mid(from);
}

}  // namespace DapConditions
