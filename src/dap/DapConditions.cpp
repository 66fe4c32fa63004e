#include "dap/DapConditions.h"

#include <QRegularExpression>

namespace DapConditions {

namespace {

std::optional<Condition::Comparison> ParseComparison(const QString& text, QString* why)
{
    // The ">" of a member access through a pointer ("->") is no operator.
    static const QRegularExpression kOperator(QStringLiteral("==|!=|<=|>=|<|(?<!-)>"));
    const QRegularExpressionMatch op = kOperator.match(text);
    if (!op.hasMatch()) {
        const QString alone = text.trimmed();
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

bool Compare(long long left, const QString& op, long long right)
{
    if (op == u"==") return left == right;
    if (op == u"!=") return left != right;
    if (op == u"<=") return left <= right;
    if (op == u">=") return left >= right;
    if (op == u"<") return left < right;
    return left > right;
}

std::optional<long long> OperandValue(const QString& operand, const ValueOf& valueOf)
{
    const std::optional<long long> number = ParseNumber(operand);
    return number ? number : valueOf(operand);
}

}  // namespace

std::optional<long long> ParseNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() == 3 && t.startsWith(u'\'') && t.endsWith(u'\'')) {
        return t[1].unicode();
    }
    bool ok = false;
    const bool negative = t.startsWith(u'-');
    const QString digits = negative ? t.mid(1) : t;
    const long long value = digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                                ? digits.mid(2).toLongLong(&ok, 16)
                                : digits.toLongLong(&ok, 10);
    if (!ok || digits.startsWith(u'+') || digits.startsWith(u'-')) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<Condition> ParseCondition(const QString& text, QString* why)
{
    Condition condition;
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
        if (!operand.isEmpty() && !ParseNumber(operand) && !operands.contains(operand)) {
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
            if (!left) {
                return std::nullopt;
            }
            if (comparison.op.isEmpty()) {
                all = all && *left != 0;
                continue;
            }
            const auto right = OperandValue(comparison.right, valueOf);
            if (!right) {
                return std::nullopt;
            }
            all = all && Compare(*left, comparison.op, *right);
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
    if (!rule) {
        return true;
    }
    if (rule->op == u"%") {
        return hits % rule->count == 0;
    }
    if (rule->op.isEmpty()) {
        return hits == rule->count;
    }
    return Compare(hits, rule->op, rule->count);
}

QStringList LogExpressions(const QString& message)
{
    static const QRegularExpression kBraces(QStringLiteral("\\{([^{}]+)\\}"));
    QStringList expressions;
    auto matches = kBraces.globalMatch(message);
    while (matches.hasNext()) {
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
        text += textOf(match.captured(1).trimmed());
        from = match.capturedEnd();
    }
    return text + message.mid(from);
}

}  // namespace DapConditions
