#pragma once

#include "debuginfo/ValueType.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The conditions of breakpoints the emulator cannot test itself: the adapter reads the values
// at the stop and decides whether the target stays stopped.
//
// A condition is comparisons joined by "&&" and "||" ("||" binding looser), each
// `operand [op operand]` with op one of == != < <= > >=; a lone operand is true when it is not
// zero. An operand is a number (decimal, 0x hexadecimal, a float such as 1.5 or -2e3, or a
// character in single quotes) or a variable expression as the watches take it (`counter`,
// `spot.x`, `cursor->tag`, `table[3]`). The comparisons convert their operands as C does on this
// target (16-bit int): integers narrower than int become int, an unsigned operand of the wider
// or equal size makes the comparison unsigned, a float one makes it a float comparison.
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
// The variable expressions the condition reads (literals left out), each once.
QStringList Operands(const Condition& condition);
// An operand's value with its C type's size and sign (a float's size is 4).
struct Value {
    bool isFloat = false;
    bool isUnsigned = false;
    int size = 2;
    long long integer = 0;
    double real = 0;
};
// The value of a scalar variable from its bytes as read (lowest address first); nothing for an
// aggregate or short bytes. A pointer compares as its address.
std::optional<Value> TypedOperand(const ValueType& type, const QByteArray& bytes);
// A number as a C literal types it: int, else (hexadecimal) unsigned int, else long, else
// unsigned long; a float is a float, a character an int. Nothing for anything else.
std::optional<Value> ParseLiteral(const QString& text);

// The condition's value with the variables' values; nothing when one of them is unknown.
using ValueOf = std::function<std::optional<Value>(const QString& expression)>;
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
