#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The conditions of breakpoints the emulator cannot test itself: the adapter reads the values
// at the stop and decides whether the target stays stopped.
//
// A condition is comparisons joined by "&&" and "||" ("||" binding looser), each
// `operand [op operand]` with op one of == != < <= > >=; a lone operand is true when it is not
// zero. An operand is a number (decimal, 0x hexadecimal, or a character in single quotes) or a
// variable expression as the watches take it (`counter`, `spot.x`, `cursor->tag`, `table[3]`).
// A hit condition is a count, optionally after ==, >=, >, <=, < or % ("5" and "== 5" stop at
// the fifth hit, ">= 5" from the fifth on, "% 3" at every third).
namespace DapConditions {

struct Condition {
    // Alternatives of conjunctions of comparisons.
    struct Comparison {
        QString left;
        QString op;  // empty: the left operand alone
        QString right;
    };
    QList<QList<Comparison>> alternatives;
};

// Nothing when the text does not read as a condition (`why` says what is wrong).
std::optional<Condition> ParseCondition(const QString& text, QString* why);
// The variable expressions the condition reads (numbers left out), each once.
QStringList Operands(const Condition& condition);
// The condition's value with the variables' values; nothing when one of them is unknown.
using ValueOf = std::function<std::optional<long long>(const QString& expression)>;
std::optional<bool> Evaluate(const Condition& condition, const ValueOf& valueOf);

// False when the text is no hit condition.
bool IsHitCondition(const QString& text);
bool HitConditionMet(const QString& text, int hits);

// The expressions in braces of a log message, and the message with each replaced by its text.
QStringList LogExpressions(const QString& message);
QString FormatLog(const QString& message, const std::function<QString(const QString&)>& textOf);

// A number as the operands write it; nothing for anything else.
std::optional<long long> ParseNumber(const QString& text);

}  // namespace DapConditions
