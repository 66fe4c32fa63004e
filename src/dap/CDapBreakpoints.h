#pragma once

#include "dap/DapConditions.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

// The breakpoints a client set, by kind, with the ids the client knows them by. Source
// breakpoints are also the workspace's (the debugger sets those for each run); function and
// instruction breakpoints are the adapter's own code addresses, set for each run beside them;
// data breakpoints are the workspace's hardware breakpoints. User-interface thread.
struct DapBreakpoint {
    enum Kind { Source, Function, Instruction, Data };
    int id = 0;
    Kind kind = Source;
    int address = -1;  // code address; of Data, the data address
    char space = 0;    // Data: 'I' or 'X'
    QString path;      // Source and Function: where it stops (the session's path)
    int line = 0;
    std::optional<DapConditions::Condition> condition;
    QString hitCondition;
    QString logMessage;
    int hits = 0;

    // Stopping there asks for more than the address: the adapter decides at the stop.
    bool Conditional() const
    {
        return condition.has_value() || !hitCondition.isEmpty() || !logMessage.isEmpty();
    }
};

class CDapBreakpoints {
public:
    // The id a breakpoint keeps while the client keeps setting it (by a key of its own kind:
    // the path and line asked for, the function's name, the address).
    int IdFor(DapBreakpoint::Kind kind, const QString& key);
    // Replaces the breakpoints of one kind (of Source: of one file). A breakpoint that keeps its
    // id and hit condition keeps its count of hits.
    void Replace(DapBreakpoint::Kind kind, const QString& path, std::vector<DapBreakpoint> set);

    // Every code breakpoint at the address.
    std::vector<DapBreakpoint*> At(int address);
    // The code addresses of the adapter's own breakpoints (function, instruction).
    std::vector<int> OwnAddresses() const;
    std::vector<const DapBreakpoint*> OfKind(DapBreakpoint::Kind kind) const;

private:
    std::vector<DapBreakpoint> m_set;
    std::map<std::pair<int, QString>, int> m_ids;
    int m_nextId = 1;
};
