// The stops of the target: which breakpoints were hit, their conditions, hit counts and log
// points, and the stop made to set breakpoints changed while the target ran.
#include "dap/CDapAdapter.h"

#include "dap/DapMessages.h"
#include "debug/CDebugger.h"
#include "debuginfo/CWatchModel.h"
#include "ide/CBrisoltApp.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <memory>

namespace {

// Source breakpoints leave the switch and share the last return, so a kind without a case of its
// own is also reported as plain "breakpoint".
QString HitReason(DapBreakpoint::Kind kind)
{
    switch (kind) {
    case DapBreakpoint::Function:
        return QStringLiteral("function breakpoint");
    case DapBreakpoint::Instruction:
        return QStringLiteral("instruction breakpoint");
    case DapBreakpoint::Data:
        return QStringLiteral("data breakpoint");
    case DapBreakpoint::Source:
        break;
    }
    return QStringLiteral("breakpoint");
}

// The number a variable's value text starts with ("-3 (0xFFFD)", "0x1a (00011010b)").
std::optional<long long> NumberOfValue(const QString& value)
{
    // The hexadecimal alternative has to come first: with the decimal one ahead, "0x1a" would
    // match only its "0". For "-3 (0xFFFD)" the match is "-3", and text that starts with anything
    // else gives no number.
    static const QRegularExpression kLeading(QStringLiteral("^(-?0[xX][0-9a-fA-F]+|-?\\d+)"));
    const QRegularExpressionMatch match = kLeading.match(value);
    return match.hasMatch() ? DapConditions::ParseNumber(match.captured(1)) : std::nullopt;
}

}  // namespace

// Sorts a stop by its reason and by the breakpoints at the program counter. It is reported at
// once, run on from, or left to Decide, which may need values from the target first.
void CDapAdapter::OnTargetStopped()
{
    m_nodes.clear();
    const int pc = m_app.Debugger().State().ExecutionLocation().programCounter;
    std::vector<DapBreakpoint*> hits = m_breakpoints.At(pc);
    // A stop with another reason is reported as it is, without ids. Breakpoints at the same
    // address are not judged then, and their hit counts stay as they were.
    if (m_stopReason != u"breakpoint") {
        m_reapplyStop = false;
        ReportStop(m_stopReason, {});
        return;
    }
    // Only an address without a breakpoint lets the target run on unseen. If the stop made for the
    // changes lands on a breakpoint, it is treated as a real hit below.
    if (hits.empty() && m_reapplyStop) {
        m_reapplyStop = false;
        Emit("output", {{"category", "console"},
                        {"output", QStringLiteral("The breakpoints changed while the target ran: "
                                                  "it was stopped at %1 to set them and runs on.\n")
                                       .arg(DapMessages::Address(pc))}});
        GoOn();
        return;
    }
    // Cleared on every path, or a later stop without a breakpoint would be taken for the one made
    // to set the changes.
    m_reapplyStop = false;
    if (hits.empty()) {
        // No code breakpoint here: a data access, when data breakpoints are set.
        QJsonArray ids;
        // The program counter does not tell which data breakpoint was hit, so the ids of all of
        // them are reported. With none set, the stop counts as a pause.
        for (const DapBreakpoint* data : m_breakpoints.OfKind(DapBreakpoint::Data)) {
            ids.append(data->id);
        }
        ReportStop(ids.isEmpty() ? QStringLiteral("pause") : HitReason(DapBreakpoint::Data), ids);
        return;
    }
    Decide(hits);
}

// Reads what the conditions and log messages of the hit breakpoints name, then stops for those
// whose condition holds and whose hit count is reached, and logs for log points.
void CDapAdapter::Decide(const std::vector<DapBreakpoint*>& hits)
{
    // Both lists grow together, so the value at index i belongs to expressions[i]. An expression
    // named by two breakpoints is added once and read once.
    std::vector<Node> nodes;
    QStringList expressions;
    for (const DapBreakpoint* hit : hits) {
        QStringList wanted = DapConditions::LogExpressions(hit->logMessage);
        if (hit->condition) {
            wanted += DapConditions::Operands(*hit->condition);
        }
        for (const QString& expression : wanted) {
            if (!expressions.contains(expression)) {
                expressions.append(expression);
                nodes.push_back(Node::Of(expression));
            }
        }
    }
    // The callback keeps ids instead of the pointers and looks the breakpoints up again when it
    // runs. One that is gone by then is left out, and one added since is not judged.
    const std::vector<int> ids = [&] {
        std::vector<int> list;
        for (const DapBreakpoint* hit : hits) {
            list.push_back(hit->id);
        }
        return list;
    }();
    // The operands' values with their C types, as the watches read them.
    const auto typed = std::make_shared<std::map<QString, DapConditions::Value>>();
    // Fills the map that decide reads later. Both lambdas share its ownership, so it outlives this
    // call. An operand without a typed value is left out and falls back to its text.
    const auto readTyped = [typed, expressions](const CWatchModel& watches) {
        for (const QString& expression : expressions) {
            const WatchItem* item = watches.ItemOf(expression);
            if (item != nullptr && item->typed) {
                if (const auto value = DapConditions::TypedOperand(
                        item->place.type, TypedValue::BytesOfHex(item->rawValue))) {
                    (*typed)[expression] = *value;
                }
            }
        }
    };
    const auto decide = [this, ids, expressions, typed](const QJsonArray& values) {
        std::map<QString, QString> textOf;
        for (qsizetype i = 0; i < expressions.size(); ++i) {
            // A missing entry turns into empty text. No number can be read from that, so a
            // condition that needs it counts as unknown.
            textOf[expressions[i]] = values.at(i).toObject().value("value").toString();
        }
        const auto valueOf =
            [&textOf, &typed](const QString& expression) -> std::optional<DapConditions::Value> {
            if (const auto found = typed->find(expression); found != typed->end()) {
                return found->second;
            }
            // A watch without its type: the number its text starts with, as a long.
            const std::optional<long long> number = NumberOfValue(textOf[expression]);
            if (!number) {
                return std::nullopt;
            }
            return DapConditions::Value{false, false, 4, *number, 0};
        };
        const int pc = m_app.Debugger().State().ExecutionLocation().programCounter;
        QJsonArray stopping;
        QString reason;
        for (DapBreakpoint* hit : m_breakpoints.At(pc)) {
            if (std::find(ids.begin(), ids.end(), hit->id) == ids.end()) {
                continue;
            }
            // Three outcomes: true, false, or no value when an operand is unknown. A breakpoint
            // without a condition counts as true.
            const std::optional<bool> holds =
                hit->condition ? DapConditions::Evaluate(*hit->condition, valueOf) : true;
            // An unknown condition stops the target instead of passing silently. This branch goes
            // on to the ids below without raising the hit count or writing the log message.
            if (!holds) {
                Emit("output",
                     {{"category", "important"},
                      {"output", QStringLiteral("The condition of breakpoint %1 cannot be "
                                                "evaluated here (a value it names is unknown): "
                                                "stopped.\n")
                                     .arg(hit->id)}});
            } else if (!*holds) {
                // Leaves before the count is raised, so only passes whose condition holds are
                // counted: false, false, true gives a hit count of 1.
                continue;
            } else if (!DapConditions::HitConditionMet(hit->hitCondition, ++hit->hits)) {
                continue;
            } else if (!hit->logMessage.isEmpty()) {
                // A log point writes its line and adds no id, so it never stops the target itself.
                // Another breakpoint at this address still can.
                Emit("output", {{"category", "console"},
                                {"output", DapConditions::FormatLog(
                                               hit->logMessage,
                                               [&textOf](const QString& e) { return textOf[e]; }) +
                                               u'\n'}});
                continue;
            }
            // The first breakpoint that stops gives the reason, while the ids name all that do.
            if (reason.isEmpty()) {
                reason = HitReason(hit->kind);
            }
            stopping.append(hit->id);
        }
        if (stopping.isEmpty()) {
            GoOn();
        } else {
            ReportStop(reason, stopping);
        }
    };
    // One conditional hit is enough to read the values for all hits together, and decide then
    // judges the whole list, hence the return. With nothing to read, decide runs at once.
    for (DapBreakpoint* hit : hits) {
        if (hit->Conditional()) {
            if (nodes.empty()) {
                decide({});
            } else {
                ReadValues(nodes, decide, readTyped);
            }
            return;
        }
    }
    decide({});
}

void CDapAdapter::ReportStop(const QString& reason, const QJsonArray& ids)
{
    // Set before the event goes out and before Drain, so that both find the adapter stopped.
    m_state = State::Stopped;
    const int pc = m_app.Debugger().State().ExecutionLocation().programCounter;
    QJsonObject body{{"reason", reason},
                     {"threadId", 1},
                     {"allThreadsStopped", true},
                     {"description", QStringLiteral("stopped at %1").arg(DapMessages::Address(pc))}};
    // The ids are left out when no breakpoint is behind the stop, as for a pause.
    if (!ids.isEmpty()) {
        body.insert("hitBreakpointIds", ids);
    }
    Emit(QStringLiteral("stopped"), body);
    Drain();
}

// The stop is not the client's: the target runs on with every breakpoint set again.
void CDapAdapter::GoOn()
{
    // Passes the same text OnTargetStopped tests m_stopReason against. It comes before Continue,
    // which already sends the run command.
    Resume(QStringLiteral("breakpoint"));
    m_app.Debugger().Continue();
    Drain();
}
